#include "platform/MemIniFile.h"

#include "SaveSequence.h"
#include "TempFolder.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <thread>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int Rounds = 300;
constexpr unsigned Seed = 20261215;
// The saves the first round lets the helper finish, to learn how long one takes here.
constexpr int MeasuredSaves = 10;
// The most saves a later round lets the helper finish before the moment of its kill.
constexpr int MostSavesBeforeTheKill = 2;
// How long the helper may take to start or to save, on a busy machine too.
constexpr int PatienceMs = 60000;

// The save loop helper in a process of its own, which reports every save it finished.
class Saver
{
public:
    // Starts the helper; isSaving() once it is about to save.
    explicit Saver(const QString &folder)
    {
        int reports[2];
        if (pipe(reports) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, reports[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, reports[0]);
        const QByteArray helper = QByteArrayLiteral(SAVE_LOOP_HELPER);
        const QByteArray argument = folder.toLocal8Bit();
        char *const argv[] = { const_cast<char *>(helper.constData()),
            const_cast<char *>(argument.constData()), nullptr };
        if (posix_spawn(&m_pid, helper.constData(), &actions, nullptr, argv, environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(reports[1]);
        m_reports = reports[0];
        m_saving = m_pid > 0 && waitForLines(1);
    }
    ~Saver()
    {
        if (m_pid > 0 && !m_ended) {
            ::kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        if (m_reports >= 0)
            close(m_reports);
    }
    Saver(const Saver &) = delete;
    Saver &operator=(const Saver &) = delete;

    bool isSaving() const { return m_saving; }
    // Waits until the helper reports that many more finished saves; false when it does not.
    bool waitForSaves(int saves) { return waitForLines(saves); }
    // Kills it as a crash or a power cut would; true when it was still saving.
    bool kill()
    {
        if (::kill(m_pid, SIGKILL) != 0)
            return false;
        int status = 0;
        m_ended = waitpid(m_pid, &status, 0) == m_pid;
        return m_ended && WIFSIGNALED(status);
    }

private:
    bool waitForLines(int lines)
    {
        while (lines > 0) {
            pollfd ready { m_reports, POLLIN, 0 };
            char byte = 0;
            if (poll(&ready, 1, PatienceMs) != 1 || read(m_reports, &byte, 1) != 1)
                return false;
            if (byte == '\n')
                --lines;
        }
        return true;
    }

    pid_t m_pid = -1;
    int m_reports = -1;
    bool m_saving = false;
    bool m_ended = false;
};

// Kills a helper that saves results without end at moments spread over its saves, on any
// machine: each kill comes after a chosen number of finished saves and then a part of the time
// a save takes here, measured in the same run. After every kill the file must be whole and
// hold every save the helper finished.
TEST(CrashSafety, KilledSavesLeaveAWholeFile)
{
    const TempFolder folder;
    ASSERT_TRUE(folder.isValid());
    std::mt19937 random(Seed);
    std::uniform_int_distribution<int> savesBeforeTheKill(0, MostSavesBeforeTheKill);
    std::chrono::microseconds saveTime { 0 };

    std::int32_t last = -1;
    for (int round = 0; round < Rounds; ++round) {
        Saver saver(folder.historyFolder());
        ASSERT_TRUE(saver.isSaving()) << "the helper did not start in round " << round;
        const int saves = round == 0 ? MeasuredSaves : savesBeforeTheKill(random);
        const auto start = std::chrono::steady_clock::now();
        ASSERT_TRUE(saver.waitForSaves(saves)) << "the helper stopped saving in round " << round;
        if (round == 0) {
            saveTime = std::chrono::duration_cast<std::chrono::microseconds>(
                           std::chrono::steady_clock::now() - start)
                / MeasuredSaves;
        } else {
            std::uniform_int_distribution<long> partOfASave(0, saveTime.count());
            std::this_thread::sleep_for(std::chrono::microseconds(partOfASave(random)));
        }
        ASSERT_TRUE(saver.kill()) << "the helper stopped by itself in round " << round;

        if (!QFileInfo::exists(folder.historyFile())) {
            ASSERT_EQ(last, -1) << "the file vanished in round " << round;
            ASSERT_EQ(saves, 0) << "a finished save left no file in round " << round;
            continue;
        }
        const QByteArray bytes = TempFolder::read(folder.historyFile());
        const std::int32_t now = SaveSequence::lastResult(MemIniFile::fromBytes(bytes));
        ASSERT_GE(now, last + saves) << "a finished save was lost in round " << round;
        ASSERT_EQ(bytes, SaveSequence::fileAfter(now)) << "a torn file in round " << round;
        last = now;
    }
    EXPECT_GT(last, SaveSequence::NameCount) << "too few saves to show anything";
}

} // namespace
