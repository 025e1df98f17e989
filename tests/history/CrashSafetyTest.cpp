#include "platform/MemIniFile.h"

#include "SaveSequence.h"
#include "TempFolder.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <thread>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int Rounds = 300;
constexpr int LongestRunMicroseconds = 30000;
constexpr unsigned Seed = 20261215;

// Starts the helper and returns once it is about to save.
pid_t startSaving(const QString &folder)
{
    int ready[2];
    if (pipe(ready) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ready[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, ready[0]);
    const QByteArray helper = QByteArrayLiteral(SAVE_LOOP_HELPER);
    const QByteArray argument = folder.toLocal8Bit();
    char *const argv[] = { const_cast<char *>(helper.constData()),
        const_cast<char *>(argument.constData()), nullptr };
    pid_t pid = -1;
    if (posix_spawn(&pid, helper.constData(), &actions, nullptr, argv, environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(ready[1]);
    char byte = 0;
    if (pid > 0 && read(ready[0], &byte, 1) != 1)
        pid = -pid;
    close(ready[0]);
    return pid;
}

TEST(CrashSafety, KilledSavesLeaveAWholeFile)
{
    const TempFolder folder;
    ASSERT_TRUE(folder.isValid());
    std::mt19937 random(Seed);
    std::uniform_int_distribution<int> runTime(0, LongestRunMicroseconds);

    std::int32_t last = -1;
    for (int round = 0; round < Rounds; ++round) {
        const pid_t pid = startSaving(folder.historyFolder());
        ASSERT_GT(pid, 0) << "the helper did not start in round " << round;
        std::this_thread::sleep_for(std::chrono::microseconds(runTime(random)));
        ASSERT_EQ(kill(pid, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the helper stopped by itself in round " << round;

        if (!QFileInfo::exists(folder.historyFile())) {
            ASSERT_EQ(last, -1) << "the file vanished in round " << round;
            continue;
        }
        const QByteArray bytes = TempFolder::read(folder.historyFile());
        const std::int32_t now = SaveSequence::lastResult(MemIniFile::fromBytes(bytes));
        ASSERT_GE(now, last) << "an older file came back in round " << round;
        ASSERT_EQ(bytes, SaveSequence::fileAfter(now)) << "a torn file in round " << round;
        last = now;
    }
    EXPECT_GT(last, SaveSequence::NameCount) << "too few saves to show anything";
}

} // namespace
