// How long the history takes with many stored results: opening the viewer (load, list, order,
// number, first paint) and saving one result; and, at a million results, the viewer's peak
// memory against the file's size. Medians of several runs on the real widgets, offscreen.
//
// The million-result figures come from child processes (this program run with --open), one per
// run, so that each starts from a clean heap and its peak is the viewer's alone.
#include "history/HistoryFile.h"
#include "history/TFrmHistorial.h"
#include "platform/MemIniFile.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <random>
#include <vector>

namespace {

constexpr int SmallHistory = 1000;
constexpr int MiddleHistory = 10000;
constexpr int LargeHistory = 100000;
constexpr int HugeHistory = 1000000;
constexpr int Runs = 7;
constexpr int HugeRuns = 5;
constexpr double ViewerTargetMs = 300;
constexpr double SaveTargetMs = 150;
constexpr double GrowthTarget = 2.0;
constexpr double HugeViewerTargetMs = 1500;
constexpr double PeakTargetRatio = 8.0;
constexpr int HighestFailedAttempts = 300;
constexpr unsigned Seed = 12345;
constexpr double KiB = 1024;
constexpr double MiB = 1024 * 1024;
constexpr auto OpenOption = "--open";
constexpr double NanosecondsPerMs = 1e6;

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double medianMs(const std::function<void()> &work, int runs = Runs)
{
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        const auto start = std::chrono::steady_clock::now();
        work();
        const auto end = std::chrono::steady_clock::now();
        times.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    }
    return median(times);
}

void writeHistory(const QString &folder, int entries)
{
    std::mt19937 random(Seed);
    std::uniform_int_distribution<int> failedAttempts(0, HighestFailedAttempts);
    MemIniFile copy
        = MemIniFile::fromBytes(QByteArray(), folder + QLatin1String(HistoryFile::FileName));
    for (int entry = 0; entry < entries; ++entry) {
        const QString name = QStringLiteral("Player %1").arg(entry);
        copy.WriteString(name, QStringLiteral("Tiempo"), QStringLiteral("03:07"));
        copy.WriteString(name, QStringLiteral("Intentos"), QString::number(failedAttempts(random)));
    }
    copy.UpdateFile();
}

// Shows the viewer and lets it lay out and paint its rows, as a player would see it.
void open(TFrmHistorial &viewer, int entries)
{
    viewer.show();
    QApplication::processEvents();
    if (viewer.LstHistorial->topLevelItemCount() != entries)
        std::fprintf(
            stderr, "the viewer listed %d rows\n", viewer.LstHistorial->topLevelItemCount());
}

void close(TFrmHistorial &viewer)
{
    viewer.hide();
    QApplication::processEvents();
}

// The time to open the viewer; closing it, between the runs, is not counted.
double viewerMs(const QString &folder, int entries)
{
    TFrmHistorial viewer(folder);
    std::vector<double> times;
    for (int run = 0; run < Runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        open(viewer, entries);
        times.push_back(double(timer.nsecsElapsed()) / NanosecondsPerMs);
        close(viewer);
    }
    return median(times);
}

// A figure of this process from /proc/self/status, in bytes.
double statusBytes(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    // The file tells no size, so it is read whole rather than line by line up to its end.
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').first().toDouble() * KiB;
    }
    return 0;
}

// Starts the peak figure (VmHWM) afresh from the memory in use now.
void resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (!clear.open(QIODevice::WriteOnly) || clear.write("5") != 1)
        std::fprintf(stderr, "the peak could not be reset\n");
}

// The child's part: opens the viewer once on the history in folder and prints the time to open
// it, the time to read and decode the file alone, the memory the open added at its peak and the
// memory still added once the viewer has closed.
int openOnce(const QString &folder)
{
    const QString fileName = folder + QLatin1String(HistoryFile::FileName);
    QElapsedTimer timer;
    timer.start();
    {
        QFile file(fileName);
        if (!file.open(QIODevice::ReadOnly))
            return 1;
        const QString text = QString::fromUtf8(file.readAll());
        if (text.isEmpty())
            return 1;
    }
    const double readMs = double(timer.nsecsElapsed()) / NanosecondsPerMs;

    TFrmHistorial viewer(folder);
    resetPeak();
    const double before = statusBytes("VmRSS");
    timer.restart();
    open(viewer, HugeHistory);
    const double openMs = double(timer.nsecsElapsed()) / NanosecondsPerMs;
    const double peak = statusBytes("VmHWM") - before;
    close(viewer);
    const double kept = statusBytes("VmRSS") - before;
    std::printf("%f %f %f %f\n", openMs, readMs, peak, kept);
    return 0;
}

struct HugeFigures
{
    double openMs = 0;
    double readMs = 0;
    double peakBytes = 0;
    double keptBytes = 0;
};

HugeFigures openInChildren(const QString &folder)
{
    std::vector<double> open;
    std::vector<double> read;
    std::vector<double> peak;
    std::vector<double> kept;
    for (int run = 0; run < HugeRuns; ++run) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(
            QCoreApplication::applicationFilePath(), { QString::fromLatin1(OpenOption), folder });
        child.waitForFinished(-1);
        const QList<QByteArray> figures = child.readAllStandardOutput().trimmed().split(' ');
        if (child.exitCode() != 0 || figures.size() != 4) {
            std::fprintf(stderr, "the child run failed\n");
            continue;
        }
        open.push_back(figures[0].toDouble());
        read.push_back(figures[1].toDouble());
        peak.push_back(figures[2].toDouble());
        kept.push_back(figures[3].toDouble());
    }
    if (open.empty())
        return {};
    return { median(open), median(read), median(peak), median(kept) };
}

bool report(const char *what, double value, double target, const char *unit)
{
    const bool met = value <= target;
    std::printf("%-52s %9.2f %s  (target <= %.1f: %s)\n", what, value, unit, target,
        met ? "met" : "MISSED");
    return met;
}

void show(const char *what, double value, const char *unit)
{
    std::printf("%-52s %9.2f %s\n", what, value, unit);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    if (argc == 3 && qstrcmp(argv[1], OpenOption) == 0)
        return openOnce(QString::fromLocal8Bit(argv[2]));

    QTemporaryDir small;
    QTemporaryDir middle;
    QTemporaryDir large;
    QTemporaryDir huge;
    const QString smallFolder = small.path() + u'/';
    const QString middleFolder = middle.path() + u'/';
    const QString largeFolder = large.path() + u'/';
    const QString hugeFolder = huge.path() + u'/';
    writeHistory(smallFolder, SmallHistory);
    writeHistory(middleFolder, MiddleHistory);
    writeHistory(largeFolder, LargeHistory);
    writeHistory(hugeFolder, HugeHistory);

    const double smallViewer = viewerMs(smallFolder, SmallHistory);
    const double middleViewer = viewerMs(middleFolder, MiddleHistory);
    const double largeViewer = viewerMs(largeFolder, LargeHistory);
    const HistoryFile history(largeFolder);
    const double load = medianMs([&] { history.readListing(); });
    int game = 0;
    const double save = medianMs([&] {
        history.saveResult(
            QStringLiteral("Player %1").arg(LargeHistory / 2), QStringLiteral("01:00"), ++game);
    });
    const HistoryFile hugeHistory(hugeFolder);
    const double hugeSave = medianMs(
        [&] {
            hugeHistory.saveResult(
                QStringLiteral("Player %1").arg(HugeHistory / 2), QStringLiteral("01:00"), ++game);
        },
        HugeRuns);
    const HugeFigures hugeOpen = openInChildren(hugeFolder);
    const double hugeFileBytes = double(QFileInfo(hugeHistory.filePath()).size());

    std::printf("medians of %d runs (%d for 1,000,000 results, each in a process of its own)\n",
        Runs, HugeRuns);
    show("open the viewer, 1,000 results", smallViewer, "ms");
    show("open the viewer, 10,000 results", middleViewer, "ms");
    show("load and read the file alone, 100,000 results", load, "ms");
    bool met = report("open the viewer, 100,000 results", largeViewer, ViewerTargetMs, "ms");
    met &= report("save one result into 100,000", save, SaveTargetMs, "ms");
    const double growth = (largeViewer / LargeHistory) / (smallViewer / SmallHistory);
    met &= report("time per entry, 100,000 over 1,000", growth, GrowthTarget, "x ");
    std::printf("1,000,000 results: a file of %.1f MB\n", hugeFileBytes / MiB);
    show("  save one result", hugeSave, "ms");
    show("  read and decode the file alone (baseline)", hugeOpen.readMs, "ms");
    met &= report("  open the viewer", hugeOpen.openMs, HugeViewerTargetMs, "ms");
    show("  open over the baseline", hugeOpen.openMs / hugeOpen.readMs, "x ");
    show("  memory added at the peak of the open", hugeOpen.peakBytes / MiB, "MB");
    met &= report("  that peak over the file's size", hugeOpen.peakBytes / hugeFileBytes,
        PeakTargetRatio, "x ");
    show("  memory still added after the viewer closed", hugeOpen.keptBytes / MiB, "MB");
    return met ? 0 : 1;
}
