// Start-up around the main window's first frame: what waits for the frame runs once it has been
// painted, or after a while when the window is never exposed, and only once; the program's
// windows show the board first, and list the songs, make the dialogs and start the music after
// it.

#include "app/AfterFirstFrame.h"
#include "app/ApplicationState.h"
#include "app/ProgramWindows.h"
#include "history/HistoryViewer.h"
#include "history/ResultDialog.h"
#include "music/SongDialog.h"

#include "RecordingPlayer.h"

#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

using namespace std::chrono_literals;

namespace {

class CountedPaints : public QWidget
{
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter(this).fillRect(rect(), Qt::darkGreen);
        ++paints;
    }
};

constexpr auto Never = std::chrono::hours(1);

} // namespace

class StartupTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void runsOnceTheFirstFrameIsPainted()
    {
        CountedPaints window;
        window.resize(200, 100);
        window.show();
        int paintsBefore = -1;
        AfterFirstFrame::run(
            &window, [&] { paintsBefore = window.paints; }, Never);
        QCOMPARE(paintsBefore, -1);
        QTRY_VERIFY(paintsBefore != -1);
        QVERIFY(paintsBefore >= 1);
    }

    void runsWhenTheWindowIsNeverExposed()
    {
        CountedPaints window;
        window.winId(); // a window of the window system, never shown
        bool ran = false;
        AfterFirstFrame::run(
            &window, [&] { ran = true; }, 50ms);
        QTRY_VERIFY(ran);
        QCOMPARE(window.paints, 0);
    }

    void runsOnlyOnceWhenExposedAndLate()
    {
        CountedPaints window;
        window.resize(200, 100);
        window.show();
        int runs = 0;
        AfterFirstFrame::run(
            &window, [&] { ++runs; }, 50ms);
        const auto waiting = [&] { return window.findChildren<AfterFirstFrame *>().size(); };
        QCOMPARE(waiting(), 1);
        // Gone once it has run: neither the exposure nor the timer can reach it again.
        QTRY_COMPARE(waiting(), 0);
        QCOMPARE(runs, 1);
    }

    void dialogsMusicAndLargeIconFollowTheBoard()
    {
        QTemporaryDir songs;
        QTemporaryDir dataHome;
        QVERIFY(songs.isValid() && dataHome.isValid());
        qputenv("XDG_DATA_HOME", dataHome.path().toLocal8Bit());
        QFile song(songs.filePath(QStringLiteral("Only Song.mid")));
        QVERIFY(song.open(QIODevice::WriteOnly));
        song.close();
        RecordingPlayer player;
        ApplicationState app(player);
        app.songs.SongsFolder = songs.path() + u'/';

        ProgramWindows windows(app);
        MainWindow &mainWindow = windows.mainWindow();
        const auto iconSides = [&] {
            QList<int> sides;
            for (const QSize &size : mainWindow.windowIcon().availableSizes())
                sides.append(size.width());
            return sides;
        };
        const auto dialogs = [&] {
            return mainWindow.findChildren<SongDialog *>().size()
                + mainWindow.findChildren<ResultDialog *>().size()
                + mainWindow.findChildren<HistoryViewer *>().size();
        };
        windows.show();
        // Shown with the board dealt and a title bar's icon, and nothing else yet.
        QVERIFY(!mainWindow.statusPanel(0)->text().isEmpty());
        QVERIFY(iconSides().contains(16) && iconSides().contains(48));
        QVERIFY(!iconSides().contains(256));
        QCOMPARE(dialogs(), 0);
        QVERIFY(player.commands.isEmpty());

        QTRY_COMPARE(dialogs(), 3);
        // Start-up lists the songs for the song dialog and starts one.
        QCOMPARE(mainWindow.findChild<SongDialog *>()->songList->count(), 1);
        QVERIFY(app.songs.IsPlaying);
        QCOMPARE(player.commands.last(), QStringLiteral("play midi repeat"));
        QVERIFY(iconSides().contains(256));
    }
};

QTEST_MAIN(StartupTest)
#include "StartupTest.moc"
