// The main window as assistive technology reaches it: the cards' Press and Settle actions, what
// the window announces of each change, and commands that answer before the dialogs they open
// run. The real dialogs stand behind the window, as the program puts them together.

#include "app/ApplicationState.h"
#include "app/CardImage.h"
#include "app/MainWindow.h"
#include "history/HistoryViewer.h"
#include "history/ResultDialog.h"
#include "music/SongDialog.h"
#include "platform/forms/Announcer.h"
#include "platform/forms/ApplicationErrorBox.h"

#include "BoardChecks.h"
#include "RecordingPlayer.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

const QString Press = QAccessibleActionInterface::pressAction();
const QString Settle = u"Settle"_s;

// Does something once a modal window runs, the one wanted() accepts. It polls without waiting
// in a loop of its own, as the program itself handles pending events just before it opens the
// result dialog.
void whenModal(QObject *context, const std::function<bool(QWidget *)> &wanted,
    const std::function<void(QWidget *)> &action)
{
    auto *poll = new QTimer(context);
    QObject::connect(poll, &QTimer::timeout, context, [poll, wanted, action] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !wanted(modal))
            return;
        poll->stop();
        poll->deleteLater();
        action(modal);
    });
    poll->start(10);
}

} // namespace

class AssistiveTechnologyTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_songsFolder;
    QTemporaryDir m_dataHome;
    RecordingPlayer m_player;
    std::unique_ptr<ApplicationState> m_app;
    std::unique_ptr<MainWindow> m_window;
    ResultDialog *m_resultDialog = nullptr;
    HistoryViewer *m_viewer = nullptr;
    SongDialog *m_songDialog = nullptr;
    QStringList m_errors;

    GameState &game() const { return m_app->game; }
    CardImage *card(int tag) const { return m_window->card(tag); }
    int partnerOf(int tag) const { return BoardChecks::partnerOf(game(), tag); }
    // The first face-down card that meets condition.
    template<typename Condition>
    int faceDownWhere(Condition condition) const
    {
        int tag = 0;
        while (game().Board[tag].FaceUp || !condition(tag))
            ++tag;
        return tag;
    }
    int faceDown() const
    {
        return faceDownWhere([](int) { return true; });
    }
    // A face-down card whose face differs from tag's.
    int missFor(int tag) const
    {
        return faceDownWhere(
            [&](int other) { return game().Board[other].Face != game().Board[tag].Face; });
    }
    QAction *action(const char *name) const
    {
        return m_window->findChild<QAction *>(QString::fromLatin1(name));
    }

    QAccessibleActionInterface *actions(int tag) const
    {
        return QAccessible::queryAccessibleInterface(card(tag))->actionInterface();
    }
    // An action as a screen reader calls it: the call returns, and the action runs once the
    // event loop takes it up.
    void act(int tag, const QString &name, bool runNow = true)
    {
        actions(tag)->doAction(name);
        if (runNow)
            QCoreApplication::sendPostedEvents(card(tag), QEvent::MetaCall);
    }
    QString name(int tag) const
    {
        return QAccessible::queryAccessibleInterface(card(tag))->text(QAccessible::Name);
    }
    // What the name of a turned card says it shows.
    QString shownFace(int tag) const { return name(tag).section(u", "_s, 2); }
    static QString place(int tag)
    {
        return u"row %1, column %2"_s.arg(tag / 8 + 1).arg(tag % 8 + 1);
    }
    static QStringList texts(const QSignalSpy &said)
    {
        QStringList texts;
        for (const QList<QVariant> &signal : said)
            texts << signal.first().toString();
        return texts;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_songsFolder.isValid() && m_dataHome.isValid());
        qputenv("XDG_DATA_HOME", m_dataHome.path().toLocal8Bit());
    }

    void init()
    {
        m_errors.clear();
        ApplicationErrorBox::setPresenter([this](const QString &text) { m_errors << text; });
        m_app = std::make_unique<ApplicationState>(m_player);
        m_app->random = RandomSource([seed = std::uint64_t { 3 }]() mutable { return seed++; });
        m_app->songs.SongsFolder = m_songsFolder.path() + u'/';
        m_window = std::make_unique<MainWindow>(*m_app);
        m_songDialog = new SongDialog(m_app->songLibrary, m_window.get());
        m_resultDialog = new ResultDialog(m_app->history, m_window.get());
        m_viewer = new HistoryViewer(m_app->history, m_window.get());
        m_window->setDialogs(m_songDialog, m_resultDialog, m_viewer);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    void cleanup()
    {
        m_window.reset();
        m_app.reset();
        ApplicationErrorBox::setPresenter({});
        QCOMPARE(m_errors, QStringList());
    }

    void cardsOfferPressAndSettle()
    {
        for (int tag = 0; tag < GameState::CardCount; ++tag)
            QCOMPARE(actions(tag)->actionNames(), QStringList({ Press, Settle }));
        QVERIFY(!actions(0)->localizedActionDescription(Settle).isEmpty());
    }

    // The caller of an action has its answer before the action runs.
    void actionsRunOnceTheCallerHasItsAnswer()
    {
        act(0, Press, false);
        QCOMPARE(game().TurnedCount, 0);
        QCoreApplication::sendPostedEvents(card(0), QEvent::MetaCall);
        QCOMPARE(game().TurnedCount, 1);
        act(missFor(0), Press);
        act(0, Settle, false);
        QCOMPARE(game().TurnedCount, 2);
        QCoreApplication::sendPostedEvents(card(0), QEvent::MetaCall);
        QCOMPARE(game().TurnedCount, 0);
    }

    // Settle settles as a right-button release over the same card does, through whichever card
    // it is asked of: one of the attempt's, a face-down card or a found one.
    void settleActsAsARightRelease_data()
    {
        QTest::addColumn<bool>("pair");
        QTest::addColumn<int>("through");
        for (const bool pair : { true, false }) {
            const char *what = pair ? "a pair" : "a miss";
            QTest::addRow("%s, through its first card", what) << pair << 0;
            QTest::addRow("%s, through its second card", what) << pair << 1;
            QTest::addRow("%s, through a face-down card", what) << pair << 2;
            QTest::addRow("%s, through a found card", what) << pair << 3;
        }
    }
    void settleActsAsARightRelease()
    {
        QFETCH(bool, pair);
        QFETCH(int, through);
        // A pair found first, for the case that settles through one of its cards.
        const int foundTag = 0;
        act(foundTag, Press);
        act(partnerOf(foundTag), Press);
        act(foundTag, Settle);
        QCOMPARE(game().PairsFound, 1);

        const int first = faceDown();
        const int second = pair ? partnerOf(first) : missFor(first);
        act(first, Press);
        act(second, Press);
        QCOMPARE(game().TurnedCount, 2);
        const int tags[] = { first, second, faceDown(), foundTag };
        act(tags[through], Settle);
        QCOMPARE(game().TurnedCount, 0);
        QCOMPARE(game().FailedAttempts, pair ? 0 : 1);
        const CardImage::Standing settled
            = pair ? CardImage::Standing::Found : CardImage::Standing::FaceDown;
        QCOMPARE(card(first)->standing(), settled);
        QCOMPARE(card(second)->standing(), settled);
        QCOMPARE(card(foundTag)->standing(), CardImage::Standing::Found);
    }

    // Where a right-button release does nothing, so does Settle.
    void settleIgnoredWhereAReleaseIs()
    {
        act(0, Settle);
        QCOMPARE(game().FailedAttempts, 0);
        act(0, Press);
        act(0, Settle);
        QCOMPARE(game().TurnedCount, 1);
        QCOMPARE(card(0)->standing(), CardImage::Standing::Turned);
        QCOMPARE(game().FailedAttempts, 0);
    }

    // While a modal window keeps the main window from the player, neither action reaches the
    // board, as no click or release does; once it closes they do.
    void nothingReachesTheBoardUnderAModalWindow()
    {
        act(0, Press);
        act(missFor(0), Press);
        QMessageBox box(QMessageBox::Information, u"How To Play"_s, u"Rules"_s, QMessageBox::Ok,
            m_window.get());
        box.setWindowModality(Qt::ApplicationModal);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        QCOMPARE(QApplication::activeModalWidget(), &box);
        const int untouched = faceDown();
        act(0, Settle);
        act(untouched, Press);
        QCOMPARE(game().TurnedCount, 2);
        QCOMPARE(game().FailedAttempts, 0);
        QCOMPARE(card(untouched)->standing(), CardImage::Standing::FaceDown);
        box.close();
        act(0, Settle);
        QCOMPARE(game().FailedAttempts, 1);
    }

    // The window says each change a player must know, once, as it happens: the face turned,
    // the pair it made with the count, the attempt settled with the failed attempts' count.
    void announcesEachChange()
    {
        QSignalSpy said(m_window->announcer(), &Announcer::announced);
        // A pair turned by the cards' action and by clicks, settled by a right click.
        const int first = 0;
        const int partner = partnerOf(first);
        act(first, Press);
        const QString face = shownFace(first);
        QTest::mouseClick(card(partner), Qt::LeftButton);
        QTest::mouseClick(card(partner), Qt::RightButton);
        // A miss, settled by the cards' action.
        const int missed = faceDown();
        const int other = missFor(missed);
        act(missed, Press);
        act(other, Press);
        const QString missedFace = shownFace(missed);
        const QString otherFace = shownFace(other);
        act(missed, Settle);
        // Actions the rules ignore say nothing.
        act(missed, Settle);
        act(partner, Press);

        QCOMPARE(texts(said),
            QStringList({ place(first) + u", "_s + face,
                place(partner) + u", "_s + face + u": a pair. Occurrences found: 1/20"_s,
                u"Found: "_s + face + u" at "_s + place(first) + u" and "_s + place(partner),
                place(missed) + u", "_s + missedFace, place(other) + u", "_s + otherFace,
                u"Face down again: "_s + place(missed) + u", "_s + missedFace + u"; "_s
                    + place(other) + u", "_s + otherFace + u". Failed attempts: 1"_s }));
        QCOMPARE(name(first), place(first) + u", "_s + face + u", found"_s);
        QCOMPARE(name(missed), place(missed) + u", face down"_s);
    }

    void announcesANewGame()
    {
        QSignalSpy said(m_window->announcer(), &Announcer::announced);
        action("Iniciarjuego1")->trigger();
        QCOMPARE(said.size(), 1);
        QCOMPARE(said.first().first().toString(),
            u"New game. Occurrences found: 0/20. Failed attempts: 0"_s);
    }

    // The notification screen readers read: its role, and the text last announced as its name.
    void announcerIsANotificationNamedByItsText()
    {
        Announcer *announcer = m_window->announcer();
        QAccessibleInterface *notification = QAccessible::queryAccessibleInterface(announcer);
        QCOMPARE(notification->role(), QAccessible::Notification);
        QSignalSpy said(announcer, &Announcer::announced);
        announcer->announce(u"Hello"_s);
        QCOMPARE(notification->text(QAccessible::Name), u"Hello"_s);
        announcer->announce(QString());
        QCOMPARE(said.size(), 1);
        QCOMPARE(notification->text(QAccessible::Name), u"Hello"_s);
        QCOMPARE(announcer->size(), QSize(0, 0));
    }

    // The press that ends the game answers at once; the last pair is said before the result
    // dialog opens, whose showing sends none of the earlier pairs' names or states anew (a
    // screen reader would drop the announcement as a flood); every card is then found.
    void lastPressAnswersBeforeTheResultDialog()
    {
        QSignalSpy said(m_window->announcer(), &Announcer::announced);
        QList<int> order;
        for (int tag = 0; tag < GameState::CardCount; ++tag)
            if (!order.contains(tag))
                order << tag << partnerOf(tag);
        for (int index = 0; index < order.size() - 2; index += 2) {
            act(order[index], Press);
            act(order[index + 1], Press);
            act(order[index], Settle);
        }
        QStringList namesBefore;
        for (int tag = 0; tag < GameState::CardCount; ++tag)
            namesBefore << name(tag);
        const int last = order.last();
        act(order[order.size() - 2], Press);
        said.clear();

        // Both dialogs are answered as they open; the one that opens while the press is still
        // being called is noted.
        bool pressing = true;
        bool openedWhilePressing = false;
        QStringList saidWhenShown;
        QStringList namesWhenShown;
        QList<CardImage::Standing> standings;
        bool shown = false;
        whenModal(
            this, [this](QWidget *modal) { return modal == m_resultDialog; },
            [&](QWidget *) {
                openedWhilePressing = pressing;
                saidWhenShown = texts(said);
                for (int tag = 0; tag < GameState::CardCount; ++tag) {
                    namesWhenShown << name(tag);
                    standings << card(tag)->standing();
                }
                shown = true;
                whenModal(
                    this, [this](QWidget *modal) { return modal == m_viewer; },
                    [this](QWidget *) { m_viewer->closeButton->click(); });
                m_resultDialog->cancelButton->click();
            });
        actions(last)->doAction(Press);
        pressing = false;
        QVERIFY(!openedWhilePressing);
        QTRY_VERIFY(shown);
        QTRY_COMPARE(QApplication::activeModalWidget(), nullptr);

        QCOMPARE(saidWhenShown.size(), 1);
        QVERIFY2(saidWhenShown.first().endsWith(u": a pair. Occurrences found: 20/20"_s),
            qPrintable(saidWhenShown.first()));
        for (int tag = 0; tag < GameState::CardCount; ++tag) {
            QCOMPARE(standings[tag], CardImage::Standing::Found);
            if (tag != last && tag != order[order.size() - 2])
                QCOMPARE(namesWhenShown[tag], namesBefore[tag]);
            else
                QVERIFY(namesWhenShown[tag].endsWith(u", found"_s));
        }
    }

    // A menu command that opens a dialog answers before the dialog runs, so that a screen
    // reader's call to the item returns; the dialog then opens.
    void menuCommandsAnswerBeforeTheirDialogs_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("title");
        QTest::newRow("Select Song...") << u"Elegircancin1"_s << u"Select Song"_s;
        QTest::newRow("View Game History...") << u"Verhistorialdejugadas1"_s << u"Game History"_s;
        QTest::newRow("How To Play...") << u"HowToPlay1"_s << u"How To Play"_s;
        QTest::newRow("About Brivando...") << u"Acercade1"_s << u"About Brivando"_s;
    }
    void menuCommandsAnswerBeforeTheirDialogs()
    {
        QFETCH(QString, item);
        QFETCH(QString, title);
        bool triggering = true;
        QString shownWhileTriggering;
        QString shown;
        whenModal(
            this, [](QWidget *) { return true; },
            [&](QWidget *dialog) {
                (triggering ? shownWhileTriggering : shown) = dialog->windowTitle();
                dialog->close();
            });
        m_window->findChild<QAction *>(item)->trigger();
        triggering = false;
        QCOMPARE(shownWhileTriggering, QString());
        QTRY_COMPARE(shown, title);
        QTRY_COMPARE(QApplication::activeModalWidget(), nullptr);
    }
};

QTEST_MAIN(AssistiveTechnologyTest)
#include "AssistiveTechnologyTest.moc"
