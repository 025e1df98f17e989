#include "LatestRequestWorker.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <utility>

// The requests and the worker's progress, and the worker's own loop. Shared between the owner
// and the thread, so that a worker left stuck in the session by the destructor never touches
// freed memory.
class LatestRequestWorker::Mailbox
{
public:
    Mailbox(std::shared_ptr<PlayerSession> session, PlayerSession::Output output)
        : m_session(std::move(session))
        , m_output(output)
    { }

    // Any thread.
    void changeRequest(const std::function<void(PlayerSession::Request &)> &change);
    void quit();
    bool waitUntilFinished(std::chrono::milliseconds limit);
    bool waitUntilReady();
    void waitUntilCarriedOut();

    // The worker.
    void run();

private:
    bool hasWork() const { return m_quit || m_carriedOut != m_requested; } // under m_mutex
    bool waitForWork(std::unique_lock<std::mutex> &lock);
    void waitOrElse(std::unique_lock<std::mutex> &lock, std::chrono::milliseconds limit,
        void (PlayerSession::*work)());
    bool hasNewerRequest(std::uint64_t requested);

    const std::shared_ptr<PlayerSession> m_session;
    const PlayerSession::Output m_output;

    std::mutex m_mutex;
    std::condition_variable m_changed;
    // Guarded by m_mutex.
    PlayerSession::Request m_request;
    std::uint64_t m_requested = 0;
    std::uint64_t m_carriedOut = 0;
    bool m_ready = false;
    bool m_canPlay = false;
    bool m_quit = false;
    bool m_finished = false;
};

void LatestRequestWorker::Mailbox::changeRequest(
    const std::function<void(PlayerSession::Request &)> &change)
{
    {
        std::lock_guard lock(m_mutex);
        change(m_request);
        ++m_requested;
    }
    m_changed.notify_all();
}

void LatestRequestWorker::Mailbox::quit()
{
    {
        std::lock_guard lock(m_mutex);
        m_quit = true;
    }
    m_changed.notify_all();
}

bool LatestRequestWorker::Mailbox::waitUntilFinished(std::chrono::milliseconds limit)
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, limit, [this] { return m_finished; });
}

bool LatestRequestWorker::Mailbox::waitUntilReady()
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_ready; });
    return m_canPlay;
}

void LatestRequestWorker::Mailbox::waitUntilCarriedOut()
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_ready && m_carriedOut == m_requested; });
}

void LatestRequestWorker::Mailbox::run()
{
    std::unique_lock lock(m_mutex);
    // The synthesiser and its sound font cost tens of megabytes, so a run that never plays a
    // song never pays for them.
    if (m_output == PlayerSession::Output::SoundServer) {
        m_changed.wait(lock, [this] { return m_quit || m_requested > 0; });
    }
    if (!m_quit) {
        lock.unlock();
        const bool canPlay = m_session->setUp();
        lock.lock();
        m_canPlay = canPlay;
        m_ready = true;
        m_changed.notify_all();
        while (waitForWork(lock)) {
            const PlayerSession::Request request = m_request;
            const std::uint64_t requested = m_requested;
            lock.unlock();
            m_session->carryOut(request, [this, requested] { return hasNewerRequest(requested); });
            lock.lock();
            m_carriedOut = requested;
            m_changed.notify_all();
        }
        lock.unlock();
        m_session->tearDown();
        lock.lock();
    }
    m_finished = true;
    m_changed.notify_all();
}

// Waits for a new request (true) or the end (false). An audio output with no song to play is
// closed once it has lingered; while a song plays, a stopped output is replaced.
bool LatestRequestWorker::Mailbox::waitForWork(std::unique_lock<std::mutex> &lock)
{
    while (!hasWork()) {
        if (m_session->audioOutputIsOpen() && !m_session->songPlays()) {
            waitOrElse(lock, OutputLingers, &PlayerSession::closeAudioOutput);
        } else if (m_session->songPlays() && m_output == PlayerSession::Output::SoundServer) {
            waitOrElse(lock, OutputWatch, &PlayerSession::keepAudioOutputAlive);
        } else {
            m_changed.wait(lock, [this] { return hasWork(); });
        }
    }
    return !m_quit;
}

// Waits for a request at most the given time; when none came, has the session do the given
// work without holding the lock.
void LatestRequestWorker::Mailbox::waitOrElse(std::unique_lock<std::mutex> &lock,
    std::chrono::milliseconds limit, void (PlayerSession::*work)())
{
    if (m_changed.wait_for(lock, limit, [this] { return hasWork(); })) {
        return;
    }
    lock.unlock();
    (m_session.get()->*work)();
    lock.lock();
}

bool LatestRequestWorker::Mailbox::hasNewerRequest(std::uint64_t requested)
{
    std::lock_guard lock(m_mutex);
    return m_quit || m_requested != requested;
}

LatestRequestWorker::LatestRequestWorker(
    std::shared_ptr<PlayerSession> session, PlayerSession::Output output)
    : m_mailbox(std::make_shared<Mailbox>(std::move(session), output))
    , m_thread([mailbox = m_mailbox] { mailbox->run(); })
{ }

LatestRequestWorker::~LatestRequestWorker()
{
    m_mailbox->quit();
    if (m_mailbox->waitUntilFinished(ExitWait)) {
        m_thread.join();
    } else {
        m_thread.detach();
    }
}

void LatestRequestWorker::open(const QString &path)
{
    m_mailbox->changeRequest([&path](PlayerSession::Request &request) {
        request.path = path;
        ++request.openings;
        request.playing = false;
    });
}

void LatestRequestWorker::setPlaying(bool playing)
{
    m_mailbox->changeRequest(
        [playing](PlayerSession::Request &request) { request.playing = playing; });
}

void LatestRequestWorker::close()
{
    m_mailbox->changeRequest([](PlayerSession::Request &request) {
        request.path.clear();
        request.playing = false;
    });
}

bool LatestRequestWorker::waitUntilReady()
{
    return m_mailbox->waitUntilReady();
}

void LatestRequestWorker::waitUntilCarriedOut()
{
    m_mailbox->waitUntilCarriedOut();
}
