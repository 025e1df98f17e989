// Saves results into the history folder given as its argument, without end, until killed.
// It writes "ready" to its standard output just before the first save, and "saved" after each.
#include "history/HistoryFile.h"

#include "SaveSequence.h"

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s HISTORY_FOLDER\n", argv[0]);
        return 2;
    }
    const HistoryFile history(QString::fromLocal8Bit(argv[1]));
    try {
        const std::int32_t first = SaveSequence::lastResult(history.load()) + 1;
        // The killer's clock starts once this program is up, however slow its start.
        std::fputs("ready\n", stdout);
        std::fflush(stdout);
        for (std::int32_t i = first;; ++i) {
            history.saveResult(SaveSequence::nameOf(i), SaveSequence::timeOf(i), i);
            std::fputs("saved\n", stdout);
            std::fflush(stdout);
        }
    } catch (const std::exception &error) {
        std::fprintf(stderr, "%s\n", error.what());
    }
    return 1;
}
