// Runs history operations in a process of its own, for the tests of several programs at once:
//   save FOLDER PREFIX COUNT   saves COUNT distinct results, named PREFIX0 to PREFIX<COUNT-1>
//   hold FOLDER NAME MS        takes the change lock, loads the file, says "locked", waits MS
//                              milliseconds, then saves a result under NAME from that copy;
//                              for MS "told" it waits instead until another line (or the
//                              end) arrives on its standard input
// FOLDER "-" stands for the user's own history folder. The helper writes "ready" to its
// standard output and starts when a line (or the end) arrives on its standard input, so that a
// test can start several at the same moment. Exits 0, or 1 with the error on standard error.
#include "history/HistoryFile.h"

#include "SaveSequence.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>
#include <thread>

namespace {

void saveResults(const HistoryFile &history, const QString &prefix, int count)
{
    for (int i = 0; i < count; ++i)
        history.saveResult(prefix + QString::number(i), SaveSequence::timeOf(i), i);
}

void waitForALine()
{
    for (int character = 0; character != EOF && character != '\n';)
        character = std::getchar();
}

// Holds the lock the given milliseconds, or until told when there are none.
void holdAndSave(const HistoryFile &history, const QString &name, std::optional<int> milliseconds)
{
    const HistoryFile::ChangeLock lock = history.lockForChange();
    MemIniFile copy = history.load();
    std::fputs("locked\n", stdout);
    std::fflush(stdout);
    if (milliseconds)
        std::this_thread::sleep_for(std::chrono::milliseconds(*milliseconds));
    else
        waitForALine();
    copy.writeString(
        name, QString::fromLatin1(HistoryFile::FailedAttemptsKey), QStringLiteral("0"));
    copy.updateFile();
}

} // namespace

int main(int argc, char **argv)
{
    const bool save = argc == 5 && std::strcmp(argv[1], "save") == 0;
    const bool hold = argc == 5 && std::strcmp(argv[1], "hold") == 0;
    if (!save && !hold) {
        std::fprintf(
            stderr, "usage: %s save FOLDER PREFIX COUNT | hold FOLDER NAME MS|told\n", argv[0]);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[2]);
    const QString text = QString::fromLocal8Bit(argv[3]);
    const bool untilTold = hold && std::strcmp(argv[4], "told") == 0;
    const int number = std::atoi(argv[4]);
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    waitForALine();
    try {
        const HistoryFile history(
            folder == QStringLiteral("-") ? HistoryFile::historyFolder() : folder);
        if (save)
            saveResults(history, text, number);
        else
            holdAndSave(history, text, untilTold ? std::nullopt : std::optional<int>(number));
    } catch (const std::exception &error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
