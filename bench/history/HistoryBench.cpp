// How long the history takes with many stored results: opening the viewer (load, list, order,
// number) and saving one result. Medians of several runs on the real widgets, offscreen.
#include "history/HistoryFile.h"
#include "history/TFrmHistorial.h"
#include "platform/MemIniFile.h"

#include <QApplication>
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
constexpr int Runs = 7;
constexpr double ViewerTargetMs = 300;
constexpr double SaveTargetMs = 150;
constexpr double GrowthTarget = 2.0;
constexpr int HighestFailedAttempts = 300;
constexpr unsigned Seed = 12345;

double medianMs(const std::function<void()> &work)
{
    std::vector<double> times;
    for (int run = 0; run < Runs; ++run) {
        const auto start = std::chrono::steady_clock::now();
        work();
        const auto end = std::chrono::steady_clock::now();
        times.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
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

double viewerMs(const QString &folder, int entries)
{
    TFrmHistorial viewer(folder);
    return medianMs([&] {
        viewer.show();
        if (viewer.LstHistorial->topLevelItemCount() != entries)
            std::fprintf(
                stderr, "the viewer listed %d rows\n", viewer.LstHistorial->topLevelItemCount());
        viewer.hide();
    });
}

bool report(const char *what, double value, double target, const char *unit)
{
    const bool met = value <= target;
    std::printf("%-48s %9.2f %s  (target <= %.1f: %s)\n", what, value, unit, target,
        met ? "met" : "MISSED");
    return met;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QTemporaryDir small;
    QTemporaryDir middle;
    QTemporaryDir large;
    const QString smallFolder = small.path() + u'/';
    const QString middleFolder = middle.path() + u'/';
    const QString largeFolder = large.path() + u'/';
    writeHistory(smallFolder, SmallHistory);
    writeHistory(middleFolder, MiddleHistory);
    writeHistory(largeFolder, LargeHistory);

    const double smallViewer = viewerMs(smallFolder, SmallHistory);
    const double middleViewer = viewerMs(middleFolder, MiddleHistory);
    const double largeViewer = viewerMs(largeFolder, LargeHistory);
    const HistoryFile history(largeFolder);
    const double load = medianMs([&] { history.readEntries(); });
    int game = 0;
    const double save = medianMs([&] {
        history.saveResult(
            QStringLiteral("Player %1").arg(LargeHistory / 2), QStringLiteral("01:00"), ++game);
    });

    std::printf("medians of %d runs; %d and %d stored results\n", Runs, SmallHistory, LargeHistory);
    std::printf("%-48s %9.2f ms\n", "open the viewer, 1,000 results", smallViewer);
    std::printf("%-48s %9.2f ms\n", "open the viewer, 10,000 results", middleViewer);
    std::printf("%-48s %9.2f ms\n", "load and read the file alone, 100,000 results", load);
    bool met = report("open the viewer, 100,000 results", largeViewer, ViewerTargetMs, "ms");
    met &= report("save one result into 100,000", save, SaveTargetMs, "ms");
    const double growth = (largeViewer / LargeHistory) / (smallViewer / SmallHistory);
    met &= report("time per entry, 100,000 over 1,000", growth, GrowthTarget, "x ");
    return met ? 0 : 1;
}
