/*
 * Puts a ClientFrame on plain windows, a message box and a main window, then checks which buttons
 * it shows, where it lies and how it follows its window. Each test builds the window first, gives
 * it to the frame before show(), and compares only once the window is exposed. The frame is
 * declared after its window, so it is destroyed before it.
 */
#include "platform/forms/ClientFrame.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QtTest>

#include <memory>

using namespace Qt::StringLiterals;

// The frame the program draws on Wayland, built here on the offscreen platform, where the
// window system would draw one itself.
class ClientFrameTest : public QObject
{
    Q_OBJECT

private:
    // The buttons a frame shows, as a player reads them.
    static QStringList offered(const ClientFrame &frame)
    {
        // The order is fixed as minimise, maximise, close, so the expected lists must name the
        // buttons in that order.
        QStringList buttons;
        for (QAbstractButton *button :
            { frame.minimizeButton(), frame.maximizeButton(), frame.closeButton() }) {
            // isVisibleTo() asks whether the button would show whenever its window does, so a
            // button hidden on its own account is left out.
            if (button->isVisibleTo(frame.window()))
                buttons << button->accessibleName();
        }
        return buttons;
    }

private Q_SLOTS:
    void offersOnlyWhatTheWindowCanDo_data()
    {
        QTest::addColumn<int>("flags");
        QTest::addColumn<bool>("fixedSize");
        QTest::addColumn<QStringList>("buttons");
        const Qt::WindowFlags main = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
            | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint;
        const Qt::WindowFlags dialog = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
            | Qt::WindowCloseButtonHint;
        const Qt::WindowFlags every
            = Qt::Window | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint;
        QTest::newRow("main window")
            << int(main) << true << QStringList { u"Minimize"_s, u"Close"_s };
        QTest::newRow("fixed dialog") << int(dialog) << true << QStringList { u"Close"_s };
        QTest::newRow("window that can grow")
            << int(every) << false << QStringList { u"Minimize"_s, u"Maximize"_s, u"Close"_s };
        // The flags ask for both size buttons, but a window of fixed size cannot grow, so the
        // frame must drop Maximize and keep Minimize.
        QTest::newRow("fixed window whose flags name a maximise button")
            << int(every) << true << QStringList { u"Minimize"_s, u"Close"_s };
    }
    void offersOnlyWhatTheWindowCanDo()
    {
        QFETCH(int, flags);
        QFETCH(bool, fixedSize);
        QFETCH(QStringList, buttons);
        QWidget window(nullptr, Qt::WindowFlags(flags));
        ClientFrame frame(&window);
        // The size is set after the frame is built, so the frame has to heed limits that change
        // later, not just those it found at the start.
        if (fixedSize)
            window.setFixedSize(300, 200);
        else
            window.resize(300, 200);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(offered(frame), buttons);
        // Qt's own frame is off: the window draws this one.
        QVERIFY(window.windowFlags().testFlag(Qt::FramelessWindowHint));
        // The frameless hint alters the flags, so only the type bits are compared: a dialog must
        // still be a dialog.
        QCOMPARE(window.windowType(), Qt::WindowFlags(flags) & Qt::WindowType_Mask);
    }

    void howToPlaysBoxOffersItsCloseButtonOnly()
    {
        QMessageBox box(QMessageBox::Information, u"How To Play"_s, u"text"_s, QMessageBox::Ok);
        ClientFrame frame(&box);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        QCOMPARE(offered(frame), QStringList { u"Close"_s });
        // Its text lies below the frame.
        auto *text = box.findChild<QLabel *>(u"qt_msgbox_label"_s);
        // The name is the one Qt itself gives the text label of a message box.
        QVERIFY(text);
        QVERIFY(text->mapTo(&box, QPoint(0, 0)).y() >= ClientFrame::Height);
        QCOMPARE(frame.geometry(), QRect(0, 0, box.width(), ClientFrame::Height));
        frame.closeButton()->click();
        QTRY_VERIFY(!box.isVisible());
    }

    void windowsContentsLieBelowItAndItFollowsTheWindow()
    {
        QMainWindow window;
        auto *contents = new QWidget;
        window.setCentralWidget(contents);
        ClientFrame frame(&window);
        window.setWindowTitle(u"Brivando"_s);
        window.resize(400, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(contents->mapTo(&window, QPoint(0, 0)).y(), ClientFrame::Height);
        QCOMPARE(frame.geometry(), QRect(0, 0, 400, ClientFrame::Height));
        // The title is looked for among all the labels, so the test does not depend on how many
        // the frame holds or in what order.
        QVERIFY(frame.findChild<QLabel *>() != nullptr);
        QStringList texts;
        for (const QLabel *label : frame.findChildren<QLabel *>())
            texts << label->text();
        QVERIFY(texts.contains(u"Brivando"_s));
        window.setWindowTitle(u"Another"_s);
        texts.clear();
        for (const QLabel *label : frame.findChildren<QLabel *>())
            texts << label->text();
        QVERIFY(texts.contains(u"Another"_s));
        // Only the window is resized; the frame must take the new width without being told.
        window.resize(500, 300);
        QCOMPARE(frame.width(), 500);
        frame.minimizeButton()->click();
        // The window system may report the new state later, so it is polled.
        QTRY_VERIFY(window.isMinimized());
    }
};

QTEST_MAIN(ClientFrameTest)
#include "ClientFrameTest.moc"
