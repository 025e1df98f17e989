// The status line under a large desktop font: its texts keep the desktop's size as far as the
// window's width allows, whole in panels that take the room they need, on a line as tall as
// its text below the board, which keeps its size.

#include "app/ApplicationState.h"
#include "app/MainWindow.h"
#include "platform/forms/ApplicationErrorBox.h"

#include "RecordingPlayer.h"

#include <QApplication>
#include <QFontInfo>
#include <QLabel>
#include <QMenuBar>
#include <QStatusBar>
#include <QtTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The longest texts of real games, which the line holds whole.
const QStringList LongestTexts { u"Occurrences found: 20/20    "_s, u"Failed attempts: 999"_s,
    u"Elapsed time: 999:59"_s };
constexpr int ClassicWidths[] = { 440, 130, 166 };
constexpr int LineWidth = 736;
constexpr int BoardHeight = 469;
constexpr int ClassicHeight = 19;
// What a panel's sunken frame (a pixel each side) and its text's indent (3) take across.
constexpr int PanelChrome = 2 + 3;

} // namespace

class StatusLineTest : public QObject
{
    Q_OBJECT

private:
    RecordingPlayer m_player;
    std::unique_ptr<ApplicationState> m_app;
    QFont m_desktopDefault;
    QStringList m_errors;

    static int pixelSize(const QWidget *widget) { return QFontInfo(widget->font()).pixelSize(); }
    static QRect placeOf(const QWidget *widget, const QWidget *window)
    {
        return QRect(widget->mapTo(window, QPoint(0, 0)), widget->size());
    }

    // The panels lie side by side across the whole line, each holding its longest text whole,
    // the line below the board, whose size is the classic one, at the bottom of the window.
    static void checkLine(MainWindow &window)
    {
        int left = 0;
        for (int panel = 0; panel < 3; ++panel) {
            QLabel *label = window.statusPanel(panel);
            const QRect place = placeOf(label, &window);
            QCOMPARE(place.left(), left);
            QCOMPARE(place.height(), window.statusBar()->height());
            left = place.right() + 1;
            const QString shown = label->text();
            label->setText(LongestTexts[panel]);
            QVERIFY2(label->sizeHint().width() <= label->width(), qPrintable(label->text()));
            QVERIFY2(label->sizeHint().height() <= label->height(), qPrintable(label->text()));
            label->setText(shown);
        }
        QCOMPARE(left, LineWidth);
        QCOMPARE(window.board()->size(), QSize(LineWidth, BoardHeight));
        QCOMPARE(placeOf(window.statusBar(), &window).top(),
            placeOf(window.board(), &window).bottom() + 1);
        QCOMPARE(placeOf(window.statusBar(), &window).bottom(), window.height() - 1);
    }

private Q_SLOTS:
    void initTestCase() { m_desktopDefault = QApplication::font(); }

    void init()
    {
        m_errors.clear();
        ApplicationErrorBox::setPresenter([this](const QString &text) { m_errors << text; });
        m_app = std::make_unique<ApplicationState>(m_player);
    }

    void cleanup()
    {
        QApplication::setFont(m_desktopDefault);
        m_app.reset();
        ApplicationErrorBox::setPresenter({});
        QCOMPARE(m_errors, QStringList());
    }

    // The line's text is as large as the desktop's, or as large as the line's width allows all
    // three longest texts at: one pixel larger they would not fit side by side.
    void followsTheDesktopUpToTheWindowsWidth_data()
    {
        QTest::addColumn<int>("pointSize");
        for (const int pointSize : { 12, 14, 16, 20, 28 })
            QTest::addRow("%d pt", pointSize) << pointSize;
    }
    void followsTheDesktopUpToTheWindowsWidth()
    {
        QFETCH(int, pointSize);
        QFont desktop = m_desktopDefault;
        desktop.setPointSize(pointSize);
        QApplication::setFont(desktop);
        MainWindow window(*m_app);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        checkLine(window);

        QWidget *line = window.statusPanel(0)->parentWidget();
        const int pixels = pixelSize(line);
        const int desktopPixels = QFontInfo(desktop).pixelSize();
        QVERIFY(pixels <= desktopPixels);
        if (pixels < desktopPixels) {
            QFont larger = line->font();
            larger.setPixelSize(pixels + 1);
            const QFontMetrics metrics(larger);
            int needed = 0;
            for (const QString &text : LongestTexts)
                needed += metrics.horizontalAdvance(text) + PanelChrome;
            QVERIFY2(needed > LineWidth, qPrintable(u"%1 px would fit"_s.arg(pixels + 1)));
        }
        // Each panel's text is the line's: none had to shrink on its own.
        for (int panel = 0; panel < 3; ++panel)
            QCOMPARE(pixelSize(window.statusPanel(panel)), pixels);
        // The line is as tall as its text needs, and no less than its classic height.
        QVERIFY(window.statusBar()->height() >= ClassicHeight);
        QVERIFY(window.statusBar()->height()
            <= std::max(ClassicHeight, window.statusPanel(0)->sizeHint().height()));
        // The last two panels give up no room: their text is not cut to give the first more.
        QVERIFY(window.statusPanel(1)->width() >= ClassicWidths[1]);
        QVERIFY(window.statusPanel(2)->width() >= ClassicWidths[2]);
        if (pointSize >= 16)
            QVERIFY2(window.statusPanel(1)->width() > ClassicWidths[1],
                "the panel kept its classic width");
    }

    // A desktop font changed while the program runs: the line takes its new size, and back.
    void followsADesktopFontChange()
    {
        MainWindow window(*m_app);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QSize classicSize = window.size();
        QFont large = m_desktopDefault;
        large.setPointSize(16);
        QApplication::setFont(large);
        QTRY_VERIFY(window.statusBar()->height() > ClassicHeight);
        QVERIFY(window.statusPanel(1)->width() > ClassicWidths[1]);
        QCOMPARE(window.width(), classicSize.width());
        QVERIFY(window.height() > classicSize.height());
        checkLine(window);

        QApplication::setFont(m_desktopDefault);
        QTRY_COMPARE(window.statusBar()->height(), ClassicHeight);
        QCOMPARE(window.size(), classicSize);
        for (int panel = 0; panel < 3; ++panel)
            QCOMPARE(window.statusPanel(panel)->width(), ClassicWidths[panel]);
        checkLine(window);
    }
};

QTEST_MAIN(StatusLineTest)
#include "StatusLineTest.moc"
