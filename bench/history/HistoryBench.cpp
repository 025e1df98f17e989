// How long the history takes with many stored results: opening the viewer (load, list, order,
// number, first paint) and saving one result; and, at a million results, the viewer's time and
// peak memory against reading the file alone and against the file's size, deleting one row
// against saving one result, and the memory still held once the viewer has closed. Medians of
// several runs on the real widgets, offscreen.
//
// The million-result figures come from child processes (this program run with --open), one per
// run, so that each starts from a clean heap and its peaks are the viewer's alone.
#include "history/HistoryFile.h"
#include "history/HistoryListing.h"
#include "history/HistoryViewer.h"
#include "platform/MemIniFile.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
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
constexpr double HugeOpenTargetRatio = 1.5;
constexpr double PeakTargetRatio = 3.0;
constexpr double DeleteTargetRatio = 1.5;
constexpr double DeletePeakTargetRatio = 4.0;
constexpr double KeptTargetMB = 10;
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
        copy.writeString(name, QStringLiteral("Tiempo"), QStringLiteral("03:07"));
        copy.writeString(name, QStringLiteral("Intentos"), QString::number(failedAttempts(random)));
    }
    copy.updateFile();
}

int listedRows(const HistoryViewer &viewer)
{
    return viewer.resultList->model()->rowCount();
}

// Shows the viewer and lets it lay out and paint its rows, as a player would see it.
void open(HistoryViewer &viewer, int entries)
{
    viewer.show();
    QApplication::processEvents();
    if (listedRows(viewer) != entries)
        std::fprintf(stderr, "the viewer listed %d rows\n", listedRows(viewer));
}

// Deletes the middle row as a player would, answering Yes, and lets the list lay out and
// paint what remains.
void deleteMiddleRow(HistoryViewer &viewer)
{
    QAbstractItemView *list = viewer.resultList;
    const int rows = listedRows(viewer);
    list->selectionModel()->setCurrentIndex(list->model()->index(rows / 2, 0),
        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    viewer.deleteSelectedResult();
    QApplication::processEvents();
    if (listedRows(viewer) != rows - 1)
        std::fprintf(stderr, "the deletion left %d of %d rows\n", listedRows(viewer), rows);
}

void close(HistoryViewer &viewer)
{
    viewer.hide();
    QApplication::processEvents();
}

// The time to open the viewer; closing it, between the runs, is not counted.
double viewerMs(const QString &folder, int entries)
{
    HistoryViewer viewer { HistoryFile(folder) };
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

double msSince(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / NanosecondsPerMs;
}

// The figures of one child run, in the order it prints them.
enum HugeFigure
{
    ReadMs,
    OpenMs,
    OpenPeak,
    KeptAfterOpen,
    SaveMs,
    SavePeak,
    DeleteMs,
    DeletePeak,
    KeptAfterDelete,
    HugeFigureCount
};
using HugeFigures = std::array<double, HugeFigureCount>;

// The child's part, on the history in folder: reads and decodes the file alone; opens the
// viewer and closes it; saves one result; opens the viewer again, deletes one row and closes
// it. Prints the times, the memory each step added at its peak over what was in use just
// before it, and the memory still added after each close over what was in use before the
// first open.
int openOnce(const QString &folder)
{
    const HistoryFile history(folder);
    HugeFigures figures {};
    QElapsedTimer timer;
    timer.start();
    {
        QFile file(history.filePath());
        if (!file.open(QIODevice::ReadOnly))
            return 1;
        const QString text = QString::fromUtf8(file.readAll());
        if (text.isEmpty())
            return 1;
    }
    figures[ReadMs] = msSince(timer);

    // In the program the main window has been painted before the viewer first opens, so the
    // fonts and the style are loaded: a viewer of an empty history loads them here.
    {
        const QTemporaryDir empty;
        const QString emptyFolder = empty.path() + u'/';
        HistoryViewer warmUp { HistoryFile(emptyFolder) };
        open(warmUp, 0);
        close(warmUp);
    }
    HistoryViewer viewer { HistoryFile(folder) };
    viewer.setAsker([](QWidget *, const QString &) { return true; });
    resetPeak();
    const double before = statusBytes("VmRSS");
    timer.restart();
    open(viewer, HugeHistory);
    figures[OpenMs] = msSince(timer);
    figures[OpenPeak] = statusBytes("VmHWM") - before;
    close(viewer);
    figures[KeptAfterOpen] = statusBytes("VmRSS") - before;

    resetPeak();
    double stepStart = statusBytes("VmRSS");
    timer.restart();
    history.saveResult(
        QStringLiteral("Player %1").arg(HugeHistory / 2), QStringLiteral("01:00"), 1);
    figures[SaveMs] = msSince(timer);
    figures[SavePeak] = statusBytes("VmHWM") - stepStart;

    open(viewer, HugeHistory);
    resetPeak();
    stepStart = statusBytes("VmRSS");
    timer.restart();
    deleteMiddleRow(viewer);
    figures[DeleteMs] = msSince(timer);
    figures[DeletePeak] = statusBytes("VmHWM") - stepStart;
    close(viewer);
    figures[KeptAfterDelete] = statusBytes("VmRSS") - before;

    for (const double figure : figures)
        std::printf("%f ", figure);
    std::printf("\n");
    return 0;
}

// Medians over runs of the child, each on a fresh copy of the history file.
HugeFigures openInChildren(const QString &historyFile, const QString &folder)
{
    std::vector<std::vector<double>> runs(HugeFigureCount);
    for (int run = 0; run < HugeRuns; ++run) {
        const QString copy = folder + QLatin1String(HistoryFile::FileName);
        QFile::remove(copy);
        if (!QFile::copy(historyFile, copy)) {
            std::fprintf(stderr, "the history could not be copied\n");
            return {};
        }
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(
            QCoreApplication::applicationFilePath(), { QString::fromLatin1(OpenOption), folder });
        child.waitForFinished(-1);
        const QList<QByteArray> figures = child.readAllStandardOutput().simplified().split(' ');
        if (child.exitCode() != 0 || figures.size() != HugeFigureCount) {
            std::fprintf(stderr, "the child run failed\n");
            continue;
        }
        for (int figure = 0; figure < HugeFigureCount; ++figure)
            runs[figure].push_back(figures[figure].toDouble());
    }
    HugeFigures medians {};
    if (runs.front().empty())
        return medians;
    for (int figure = 0; figure < HugeFigureCount; ++figure)
        medians[figure] = median(runs[figure]);
    return medians;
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
    QTemporaryDir hugeRuns;
    const QString smallFolder = small.path() + u'/';
    const QString middleFolder = middle.path() + u'/';
    const QString largeFolder = large.path() + u'/';
    const QString hugeFolder = huge.path() + u'/';
    const QString runFolder = hugeRuns.path() + u'/';
    writeHistory(smallFolder, SmallHistory);
    writeHistory(middleFolder, MiddleHistory);
    writeHistory(largeFolder, LargeHistory);
    writeHistory(hugeFolder, HugeHistory);

    const double smallViewer = viewerMs(smallFolder, SmallHistory);
    const double middleViewer = viewerMs(middleFolder, MiddleHistory);
    const double largeViewer = viewerMs(largeFolder, LargeHistory);
    const HistoryFile history(largeFolder);
    const double load = medianMs([&] { HistoryListing::readListing(history); });
    int game = 0;
    const double save = medianMs([&] {
        history.saveResult(
            QStringLiteral("Player %1").arg(LargeHistory / 2), QStringLiteral("01:00"), ++game);
    });
    const QString hugeFile = hugeFolder + QLatin1String(HistoryFile::FileName);
    const HugeFigures figures = openInChildren(hugeFile, runFolder);
    const double hugeFileBytes = double(QFileInfo(hugeFile).size());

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
    show("  read and decode the file alone (baseline)", figures[ReadMs], "ms");
    show("  open the viewer", figures[OpenMs], "ms");
    met &= report("  1,000,000: open over reading the file", figures[OpenMs] / figures[ReadMs],
        HugeOpenTargetRatio, "x ");
    show("  memory the open added at its peak", figures[OpenPeak] / MiB, "MB");
    met &= report("  1,000,000: open's peak over the file's size",
        figures[OpenPeak] / hugeFileBytes, PeakTargetRatio, "x ");
    met &= report("  1,000,000: memory held after the viewer closed", figures[KeptAfterOpen] / MiB,
        KeptTargetMB, "MB");
    show("  save one result", figures[SaveMs], "ms");
    show("  memory the save added at its peak", figures[SavePeak] / MiB, "MB");
    show("  delete one row (answered Yes, until repainted)", figures[DeleteMs], "ms");
    met &= report("  1,000,000: deleting a row over a save", figures[DeleteMs] / figures[SaveMs],
        DeleteTargetRatio, "x ");
    show("  memory the deletion added at its peak", figures[DeletePeak] / MiB, "MB");
    met &= report("  1,000,000: deletion's peak over the file's size",
        figures[DeletePeak] / hugeFileBytes, DeletePeakTargetRatio, "x ");
    met &= report("  1,000,000: memory held after the deletion", figures[KeptAfterDelete] / MiB,
        KeptTargetMB, "MB");
    return met ? 0 : 1;
}
