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

namespace {

constexpr int Rounds = 300;
constexpr int LongestRunMicroseconds = 30000;
constexpr unsigned Seed = 20261215;

pid_t startSaving(const QString &folder)
{
    const QByteArray helper = QByteArrayLiteral(SAVE_LOOP_HELPER);
    const QByteArray argument = folder.toLocal8Bit();
    char *const argv[] = { const_cast<char *>(helper.constData()),
        const_cast<char *>(argument.constData()), nullptr };
    pid_t pid = -1;
    if (posix_spawn(&pid, helper.constData(), nullptr, nullptr, argv, environ) != 0)
        return -1;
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
        ASSERT_GT(pid, 0);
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
