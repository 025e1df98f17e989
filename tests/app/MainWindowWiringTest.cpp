// The main window with the real dialogs and song library behind it, put together as the program
// does: the Audio menu, the close paths, the completion hand-off and the start-up errors.

#include "app/ApplicationState.h"
#include "app/CardImage.h"
#include "app/MainWindow.h"
#include "app/ProgramWindows.h"
#include "history/HistoryViewer.h"
#include "history/ResultDialog.h"
#include "music/SongDialog.h"
#include "platform/forms/ApplicationErrorBox.h"

#include "BoardChecks.h"
#include "ModalWatch.h"
#include "RecordingPlayer.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>
#include <stdexcept>

namespace {

// Each name becomes a .mid file in the test's song folder, and the counts below are taken from
// this list, so a song added here is covered by the audio test as well.
const QStringList SongNames { QStringLiteral("Alpha"), QStringLiteral("Beta"),
    QStringLiteral("Gamma") };

// A player whose every command fails with an error, as a broken sound set-up might.
class ThrowingPlayer : public CommandPlayer
{
public:
    // The error leaves through the first command sent, so no song can get as far as being opened.
    int sendCommand(const QString &) override { throw std::runtime_error("no sound device"); }
};

// Does something to a dialog once it runs modally. It polls without waiting in a loop of its
// own, as the program itself handles pending events just before it opens its dialogs.
void whenModal(ModalWatch &modals, QWidget *dialog, const std::function<void()> &action)
{
    // Announced before the timer starts: the watch looks every 50 ms and would otherwise end the
    // dialog as unexpected before the action got its turn.
    modals.expect(dialog);
    auto *poll = new QTimer(dialog);
    // The dialog is both the timer's parent and the connection's context, so the poll ends with
    // it. If the dialog never becomes modal, its entry stays in the watch and cleanup() fails the
    // test.
    QObject::connect(poll, &QTimer::timeout, dialog, [&modals, poll, dialog, action] {
        if (QApplication::activeModalWidget() != dialog)
            return;
        // Stopped before the action runs, because an action may open a second dialog whose event
        // loop would fire this timer again. Deletion is put off since this is the timer's own
        // signal being handled.
        poll->deleteLater();
        poll->stop();
        // Reported only when the action is over, so the dialog stays awaited through loops nested
        // inside it. A failed check in the action returns from the action alone, and the guard
        // still reports; a dialog left open by that is then ended by the watch.
        const auto done = qScopeGuard([&modals, dialog] { modals.answered(dialog); });
        action();
    });
    poll->start(10);
}

} // namespace

// The private slots are the tests. Qt Test runs init() and cleanup() around each data row, so each
// row gets its own windows, watch and error list, while the two folders and the player object last
// for the whole run.
class MainWindowWiringTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_songsFolder;
    QTemporaryDir m_dataHome;
    RecordingPlayer m_player;
    std::unique_ptr<ApplicationState> m_app;
    std::unique_ptr<MainWindow> m_window;
    // Owned by the main window through their parent, so these three pointers are valid only from
    // createWindows() until cleanup() resets m_window.
    SongDialog *m_songDialog = nullptr;
    ResultDialog *m_resultDialog = nullptr;
    HistoryViewer *m_viewer = nullptr;
    QStringList m_errors;
    std::unique_ptr<ModalWatch> m_modals;

    // The windows as the program makes them, over one application object, with the songs
    // listed and one started as at start-up; the songs come from a folder of the test's own.
    // Made in the reverse order, they must read all the same.
    void createWindows(CommandPlayer &player, bool reversed = false)
    {
        // The player is passed by reference and must outlive the application object; a player made
        // inside a test has to be declared with that in mind.
        m_app = std::make_unique<ApplicationState>(player);
        m_app->random = RandomSource([] { return 11u; });
        // The slash belongs to the value: a song's path is formed by putting its name straight
        // after the folder.
        m_app->songs.SongsFolder = m_songsFolder.path() + u'/';
        // The list has to be there before a random song is asked for below.
        m_app->songLibrary.loadSongList();
        if (reversed) {
            m_viewer = new HistoryViewer(m_app->history);
            m_resultDialog = new ResultDialog(m_app->history);
            m_songDialog = new SongDialog(m_app->songLibrary);
            m_window = std::make_unique<MainWindow>(*m_app);
            // The flags are passed along because setParent() with a parent alone clears the window
            // flags, which would turn each dialog into a plain child inside the main window.
            // Taking the parent also hands ownership over, so both orders are torn down alike.
            for (QDialog *dialog :
                std::initializer_list<QDialog *> { m_songDialog, m_resultDialog, m_viewer })
                dialog->setParent(m_window.get(), dialog->windowFlags());
        } else {
            m_window = std::make_unique<MainWindow>(*m_app);
            m_songDialog = new SongDialog(m_app->songLibrary, m_window.get());
            m_resultDialog = new ResultDialog(m_app->history, m_window.get());
            m_viewer = new HistoryViewer(m_app->history, m_window.get());
        }
        m_window->setDialogs(m_songDialog, m_resultDialog, m_viewer);
        m_app->songLibrary.playRandomSong();
        m_window->show();
        // Clicks and images of the cards need a window that is really on screen.
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    QAction *action(const char *name) const
    {
        // The lookup goes by object name and gives null for a name no action has, so the names in
        // the tests must match the window's exactly.
        return m_window->findChild<QAction *>(QString::fromLatin1(name));
    }

    // The tests pass CurrentSong as the row, which holds only while the dialog lists the songs in
    // the library's order.
    QString rowText(int row) const { return m_songDialog->songList->item(row)->text(); }

    QStringList startCommands(int row) const
    {
        // For Alpha the third command is: open "<folder>/Alpha.mid" type mpegvideo alias midi. The
        // quotes keep a path with spaces in one piece, and the stop and close before it free the
        // alias, even for the very first song.
        const QString path = m_app->songs.SongsFolder + rowText(row) + QStringLiteral(".mid");
        return { QStringLiteral("stop midi"), QStringLiteral("close midi"),
            QStringLiteral("open \"") + path + QStringLiteral("\" type mpegvideo alias midi"),
            QStringLiteral("play midi repeat") };
    }

    static QStringList stopCommands()
    {
        return { QStringLiteral("stop midi"), QStringLiteral("close midi") };
    }

    QImage expectedFace(int tag) const { return BoardChecks::expectedFace(m_app->game, tag); }

    int partnerOf(int tag) const { return BoardChecks::partnerOf(m_app->game, tag); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_songsFolder.isValid() && m_dataHome.isValid());
        // Set before any application object exists, so that the history goes to the temporary
        // folder and not to the user's own data; the last test checks the resulting path.
        qputenv("XDG_DATA_HOME", m_dataHome.path().toLocal8Bit());
        for (const QString &name : SongNames) {
            QFile song(m_songsFolder.filePath(name + QStringLiteral(".mid")));
            QVERIFY(song.open(QIODevice::WriteOnly));
            // The four bytes that open a MIDI file are enough here, as the files are listed and
            // named in commands but never played.
            song.write("MThd");
        }
    }

    void init()
    {
        m_modals = std::make_unique<ModalWatch>();
        m_errors.clear();
        // Collects the texts that would otherwise open an error box, and is in place before the
        // windows are made so that start-up errors are caught too.
        ApplicationErrorBox::setPresenter([this](const QString &text) { m_errors << text; });
        m_player.commands.clear();
    }

    void cleanup()
    {
        // The window goes before the application object it was built on. Polls still waiting in
        // its dialogs go with it, while the watch they refer to is alive.
        m_window.reset();
        m_app.reset();
        ApplicationErrorBox::setPresenter({});
        // Read before the watch is destroyed but checked last, since a failed check returns at
        // once and would skip the steps after it.
        const int awaited = m_modals->awaitedCount();
        m_modals.reset();
        QVERIFY2(awaited == 0, "an answer waited for a dialog that never opened");
    }

    void startUpPlaysASongAndEveryClosePathStopsIt_data()
    {
        QTest::addColumn<bool>("exitCommand");
        QTest::addColumn<bool>("reversed");
        QTest::newRow("File > Exit") << true << false;
        QTest::newRow("the close box") << false << false;
        QTest::newRow("windows made in reverse, File > Exit") << true << true;
    }
    void startUpPlaysASongAndEveryClosePathStopsIt()
    {
        QFETCH(bool, exitCommand);
        QFETCH(bool, reversed);
        createWindows(m_player, reversed);
        // Compares the whole recording, so a second song started by accident would fail as surely
        // as a missing one.
        QCOMPARE(m_player.commands, startCommands(m_app->songs.CurrentSong));
        QVERIFY(m_app->songs.IsPlaying);

        // Forgets the start-up commands, leaving only what closing sends to be compared.
        m_player.commands.clear();
        if (exitCommand)
            action("Salir1")->trigger();
        else
            QVERIFY(m_window->close());
        QVERIFY(!m_window->isVisible());
        QCOMPARE(m_player.commands, stopCommands());
        QVERIFY(!m_app->songs.IsPlaying);
        QVERIFY(m_errors.isEmpty());
    }

    void audioMenuDrivesTheSongs()
    {
        createWindows(m_player);
        // Kept because the restart command must bring back this very song after the stop, not draw
        // a new one.
        const int startUpSong = m_app->songs.CurrentSong;

        m_player.commands.clear();
        action("Detenermsica1")->trigger();
        QCOMPARE(m_player.commands, stopCommands());
        QVERIFY(!m_app->songs.IsPlaying);

        m_player.commands.clear();
        action("Escucharreiniciarcancinpredeterminada1")->trigger();
        QCOMPARE(m_player.commands, startCommands(startUpSong));
        QVERIFY(m_app->songs.IsPlaying);

        // Random draws until one lands on another song: each starts the row it drew.
        QSet<int> drawn;
        // Ends once every row has come up, or after 50 draws, so a source that never reaches some
        // row fails the size check below instead of looping for ever.
        for (int draw = 0; draw < 50 && drawn.size() < SongNames.size(); ++draw) {
            m_player.commands.clear();
            action("Escucharcancinaleatorea1")->trigger();
            QCOMPARE(m_player.commands, startCommands(m_app->songs.CurrentSong));
            drawn << m_app->songs.CurrentSong;
        }
        QCOMPARE(drawn.size(), SongNames.size());

        QString nowPlaying;
        whenModal(*m_modals, m_songDialog, [&] {
            nowPlaying = m_songDialog->nowPlayingLabel->text();
            QCOMPARE(m_songDialog->songList->count(), SongNames.size());
            m_songDialog->findChild<QPushButton *>(QStringLiteral("Button2"))->click();
        });
        action("Elegircancin1")->trigger();
        // Keeps the event loop running while it waits, so it does not matter whether the menu
        // action returns before or after the dialog is answered.
        QTRY_COMPARE(
            nowPlaying, QStringLiteral("Now playing: ") + rowText(m_app->songs.CurrentSong));
        QVERIFY(m_errors.isEmpty());
    }

    void completionShowsEveryFaceAndTheResultTexts_data()
    {
        QTest::addColumn<bool>("reversed");
        QTest::newRow("windows made in the program's order") << false;
        QTest::newRow("windows made in reverse") << true;
    }
    void completionShowsEveryFaceAndTheResultTexts()
    {
        QFETCH(bool, reversed);
        createWindows(m_player, reversed);
        // Partners are laid side by side: if 0 and 9 match, the list starts 0, 9, and tag 9 is
        // skipped when the loop reaches it.
        QList<int> order;
        for (int tag = 0; tag < GameState::CardCount; ++tag)
            if (!order.contains(tag))
                order << tag << partnerOf(tag);
        // Stops one pair short, because the last pair opens the result dialog and its answer must
        // be registered first. That pair gets no right click either: completion has to follow from
        // its second left click.
        for (int index = 0; index < order.size() - 2; index += 2) {
            QTest::mouseClick(m_window->card(order[index]), Qt::LeftButton);
            QTest::mouseClick(m_window->card(order[index + 1]), Qt::LeftButton);
            QTest::mouseClick(m_window->card(order[index + 1]), Qt::RightButton);
        }
        m_app->game.FailedAttempts = 7; // as if the player had missed seven times

        // Gathered inside the dialogs and compared after they close, so a mismatch cannot cut an
        // answer short and leave a dialog open.
        QStringList labels;
        QList<int> wrongCards;
        QStringList listed;
        whenModal(*m_modals, m_resultDialog, [&] {
            labels << m_resultDialog->failedAttemptsLabel->text()
                   << m_resultDialog->elapsedTimeLabel->text();
            for (int tag = 0; tag < GameState::CardCount; ++tag)
                if (m_window->card(tag)->grab().toImage() != expectedFace(tag))
                    wrongCards << tag;
            // Registered before the save button is clicked, since the viewer is answered while
            // this outer action is still running.
            whenModal(*m_modals, m_viewer, [&] {
                const QAbstractItemModel *rows = m_viewer->resultList->model();
                for (int row = 0; row < rows->rowCount(); ++row)
                    listed << rows->index(row, 1).data().toString();
                m_viewer->closeButton->click();
            });
            m_resultDialog->nameEdit->setText(QStringLiteral("Ada"));
            m_resultDialog->saveButton->click();
        });
        // The checks below do not wait, so both dialogs must have been answered by the time the
        // second click returns.
        QTest::mouseClick(m_window->card(order[order.size() - 2]), Qt::LeftButton);
        QTest::mouseClick(m_window->card(order.last()), Qt::LeftButton);

        QCOMPARE(labels,
            QStringList({ QStringLiteral("Failed attempts: 7"),
                QStringLiteral("Elapsed time: ") + m_app->game.ElapsedText }));
        QCOMPARE(wrongCards, QList<int>());
        QCOMPARE(listed, QStringList { QStringLiteral("Ada") });
        QVERIFY(m_errors.isEmpty());
    }

    void startUpSongErrorIsShownAndStartUpGoesOn()
    {
        // Locals are destroyed in reverse, windows first and player last. The members stay null
        // here, so the resets in cleanup() do nothing.
        ThrowingPlayer player;
        ApplicationState app(player);
        app.songs.SongsFolder = m_songsFolder.path() + u'/';
        ProgramWindows windows(app);
        windows.show();
        MainWindow &window = windows.mainWindow();
        // The viewer is the one waited for because it is made last; once it is there, the other
        // dialogs can be looked up directly.
        QTRY_VERIFY(window.findChild<HistoryViewer *>());
        QCOMPARE(m_errors, QStringList { QStringLiteral("no sound device") });
        // The song dialog was made whole before the failing start-up song, and the windows
        // after it were created as usual.
        auto *songDialog = window.findChild<SongDialog *>();
        QVERIFY(songDialog);
        QCOMPARE(songDialog->windowTitle(), QStringLiteral("Select Song"));
        QCOMPARE(songDialog->songList->count(), SongNames.size());
        auto *resultDialog = window.findChild<ResultDialog *>();
        QVERIFY(resultDialog);
        QCOMPARE(resultDialog->windowTitle(), QStringLiteral("Game Completed"));
        QCOMPARE(
            window.findChild<HistoryViewer *>()->windowTitle(), QStringLiteral("Game History"));
        QCOMPARE(app.history.folder(), m_dataHome.path() + QStringLiteral("/Brivando/"));
        m_errors.clear();
    }
};

QTEST_MAIN(MainWindowWiringTest)
#include "MainWindowWiringTest.moc"
