#include "midi/LatestRequestWorker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

using namespace std::chrono_literals;

namespace {

using Clock = std::chrono::steady_clock;
using Output = PlayerSession::Output;

// Far longer than anything the worker should take here, on a busy machine too.
constexpr auto Patience = 3s;

// Stands in for the synthesiser: a song plays once a request to play carries a path, and
// playing opens the output as the real session does. Counts what the worker makes it do.
class StandInSession : public PlayerSession
{
public:
    // Each request takes this long to carry out.
    void takeForEachRequest(std::chrono::milliseconds duration) { m_work = duration; }
    // Carrying out a request hangs, as in an audio driver that no longer answers, until
    // release() or Patience.
    void hang()
    {
        std::lock_guard lock(m_mutex);
        m_hangs = true;
    }
    // A request to play this song measures it until a newer request overtakes it (or
    // Patience), and then leaves it unplayed.
    void measureUntilOvertaken(const QString &path)
    {
        std::lock_guard lock(m_mutex);
        m_measuredPath = path;
    }
    // The sound server ends and takes the output with it; the session finds out when it
    // looks after the output.
    void serverGoesAway()
    {
        std::lock_guard lock(m_mutex);
        m_outputStopped = true;
    }
    void release()
    {
        std::lock_guard lock(m_mutex);
        m_hangs = false;
        m_changed.notify_all();
    }

    bool setUp() override { return true; }
    void carryOut(const Request &request, const Overtaken &overtaken) override
    {
        std::unique_lock lock(m_mutex);
        ++m_carriedOut;
        m_lastRequest = request;
        m_changed.notify_all();
        m_changed.wait_for(lock, Patience, [this] { return !m_hangs; });
        const bool measures = request.playing && request.path == m_measuredPath;
        lock.unlock();
        std::this_thread::sleep_for(m_work);
        const bool gaveUp = measures && waitUntilOvertaken(overtaken);
        lock.lock();
        if (gaveUp) {
            ++m_gaveUp;
            return;
        }
        m_songPlays = request.playing && !request.path.isEmpty();
        if (m_songPlays && !m_outputOpen) {
            openOutput();
        }
    }
    bool songPlays() const override
    {
        std::lock_guard lock(m_mutex);
        return m_songPlays;
    }
    bool audioOutputIsOpen() const override
    {
        std::lock_guard lock(m_mutex);
        return m_outputOpen;
    }
    void closeAudioOutput() override
    {
        std::lock_guard lock(m_mutex);
        if (m_outputOpen) {
            m_outputOpen = false;
            ++m_outputsClosed;
            m_lastClosed = Clock::now();
            m_changed.notify_all();
        }
    }
    void keepAudioOutputAlive() override
    {
        std::lock_guard lock(m_mutex);
        if (!m_outputOpen || m_outputStopped) {
            openOutput();
        }
    }
    void tearDown() override
    {
        std::lock_guard lock(m_mutex);
        m_tornDown = true;
        m_changed.notify_all();
    }

    int carriedOut() const { return read(m_carriedOut); }
    bool tornDown() const { return read(m_tornDown); }
    int gaveUp() const { return read(m_gaveUp); }
    Request lastRequest() const { return read(m_lastRequest); }
    int outputsOpened() const { return read(m_outputsOpened); }
    int outputsClosed() const { return read(m_outputsClosed); }
    Clock::time_point lastClosed() const { return read(m_lastClosed); }
    bool waitUntilStarted(int requests)
    {
        return waitUntil([this, requests] { return m_carriedOut >= requests; });
    }
    bool waitUntilClosed()
    {
        return waitUntil([this] { return m_outputsClosed > 0; });
    }
    bool waitUntilOpened(int outputs)
    {
        return waitUntil([this, outputs] { return m_outputsOpened >= outputs; });
    }
    bool waitUntilTornDown()
    {
        return waitUntil([this] { return m_tornDown; });
    }

private:
    void openOutput() // under m_mutex
    {
        m_outputOpen = true;
        m_outputStopped = false;
        ++m_outputsOpened;
        m_changed.notify_all();
    }
    static bool waitUntilOvertaken(const Overtaken &overtaken)
    {
        const Clock::time_point end = Clock::now() + Patience;
        while (!overtaken()) {
            if (Clock::now() > end) {
                return false;
            }
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }
    template<typename T>
    T read(const T &value) const
    {
        std::lock_guard lock(m_mutex);
        return value;
    }
    template<typename Condition>
    bool waitUntil(Condition condition)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, Patience, condition);
    }

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::chrono::milliseconds m_work { 0 };
    bool m_hangs = false;
    bool m_songPlays = false;
    bool m_outputOpen = false;
    bool m_outputStopped = false;
    bool m_tornDown = false;
    int m_carriedOut = 0;
    int m_gaveUp = 0;
    int m_outputsOpened = 0;
    int m_outputsClosed = 0;
    QString m_measuredPath;
    Request m_lastRequest;
    Clock::time_point m_lastClosed;
};

class LatestRequestWorkerTest : public ::testing::Test
{
protected:
    void play(const QString &path)
    {
        worker->open(path);
        worker->setPlaying(true);
    }

    std::shared_ptr<StandInSession> session = std::make_shared<StandInSession>();
    std::unique_ptr<LatestRequestWorker> worker
        = std::make_unique<LatestRequestWorker>(session, Output::SoundServer);
};

TEST_F(LatestRequestWorkerTest, SwitchWithinTheLingerKeepsTheOutputAndAStopClosesItAfter)
{
    play(QStringLiteral("first.mid"));
    worker->waitUntilCarriedOut();
    worker->setPlaying(false);
    worker->waitUntilCarriedOut();
    play(QStringLiteral("second.mid"));
    worker->waitUntilCarriedOut();
    EXPECT_EQ(session->outputsOpened(), 1);
    EXPECT_EQ(session->outputsClosed(), 0);

    const Clock::time_point stopped = Clock::now();
    worker->setPlaying(false);
    ASSERT_TRUE(session->waitUntilClosed());
    EXPECT_GE(session->lastClosed() - stopped, LatestRequestWorker::OutputLingers);
    EXPECT_EQ(session->outputsOpened(), 1);
}

TEST_F(LatestRequestWorkerTest, NewerRequestEndsTheMeasureOfTheSongBeforeIt)
{
    session->measureUntilOvertaken(QStringLiteral("long.mid"));
    play(QStringLiteral("long.mid"));
    ASSERT_TRUE(session->waitUntilStarted(1));
    play(QStringLiteral("short.mid"));
    worker->waitUntilCarriedOut();
    EXPECT_EQ(session->gaveUp(), 1);
    EXPECT_EQ(session->lastRequest().path, QStringLiteral("short.mid"));
}

TEST_F(LatestRequestWorkerTest, WhileASongPlaysAnOutputTheServerTookIsReplaced)
{
    const Clock::time_point start = Clock::now();
    play(QStringLiteral("song.mid"));
    worker->waitUntilCarriedOut();
    session->serverGoesAway();
    ASSERT_TRUE(session->waitUntilOpened(2));
    EXPECT_GE(Clock::now() - start, LatestRequestWorker::OutputWatch);
    EXPECT_EQ(session->outputsClosed(), 0);
}

TEST_F(LatestRequestWorkerTest, DestructorLeavesAHangingSessionBehindAfterItsExitWait)
{
    session->hang();
    play(QStringLiteral("song.mid"));
    ASSERT_TRUE(session->waitUntilStarted(1));

    const Clock::time_point start = Clock::now();
    worker.reset();
    EXPECT_GE(Clock::now() - start, LatestRequestWorker::ExitWait);
    // The destructor returned while the session still hung: it did not wait for the worker.
    EXPECT_FALSE(session->tornDown());

    // The worker left behind wakes up to memory it still owns, and ends.
    session->release();
    EXPECT_TRUE(session->waitUntilTornDown());
}

TEST_F(LatestRequestWorkerTest, RequestsWhileOneIsCarriedOutAreReplacedByTheLatest)
{
    constexpr int Switches = 1000;
    session->hang();
    play(QStringLiteral("song0.mid"));
    ASSERT_TRUE(session->waitUntilStarted(1));
    std::thread storm([this] {
        for (int i = 1; i <= Switches; ++i) {
            play(QStringLiteral("song%1.mid").arg(i));
        }
    });
    storm.join();
    session->release();
    worker->waitUntilCarriedOut();

    const PlayerSession::Request last = session->lastRequest();
    EXPECT_EQ(last.path, QStringLiteral("song%1.mid").arg(Switches));
    EXPECT_EQ(last.openings, std::uint64_t { Switches + 1 });
    EXPECT_TRUE(last.playing);
    // The one that hung, then the latest: the storm cost one switch.
    EXPECT_EQ(session->carriedOut(), 2);
}

} // namespace
