#include "FolderLock.h"

#include "platform/PlatformErrors.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QThread>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sys/file.h>
#include <unistd.h>
#include <utility>

namespace {

// How often a wait looks again: often enough to catch the moment between two changes of a
// program that changes the file in a loop.
constexpr std::chrono::milliseconds Retry { 1 };

// Calls tryOnce until it gives true or the deadline passes. With an event loop to run, the
// wait runs it for everything but user input, which Qt delivers once the wait is over.
bool retryUntil(const std::function<bool()> &tryOnce, const QDeadlineTimer &deadline)
{
    if (tryOnce())
        return true;
    if (QCoreApplication::instance() == nullptr
        || QThread::currentThread() != QCoreApplication::instance()->thread()) {
        while (!deadline.hasExpired()) {
            QThread::msleep(Retry.count());
            if (tryOnce())
                return true;
        }
        return false;
    }
    bool done = false;
    QEventLoop loop;
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        done = tryOnce();
        if (done || deadline.hasExpired())
            loop.quit();
    });
    timer.start(Retry);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    return done;
}

} // namespace

FolderLock FolderLock::take(const QString &folder, std::chrono::milliseconds wait)
{
    FolderLock lock;
    // Read-only is enough for the lock, and a folder that refuses new files can still be
    // locked.
    lock.m_descriptor = ::open(
        QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
    if (lock.m_descriptor < 0) {
        lock.fail(errno);
        return lock;
    }
    const QDeadlineTimer deadline(wait);
    retryUntil([&lock] { return lock.tryLock(); }, deadline);
    return lock;
}

bool FolderLock::tryLock()
{
    if (m_state == State::Unavailable)
        return true;
    if (::flock(m_descriptor, LOCK_EX | LOCK_NB) == 0) {
        m_state = State::Held;
        return true;
    }
    if (errno == EWOULDBLOCK || errno == EINTR)
        return false;
    fail(errno);
    return true;
}

void FolderLock::fail(int errorNumber)
{
    m_state = State::Unavailable;
    m_reason = systemReason(errorNumber);
    if (m_descriptor >= 0)
        ::close(std::exchange(m_descriptor, -1));
}

FolderLock::FolderLock(FolderLock &&other) noexcept
    : m_descriptor(std::exchange(other.m_descriptor, -1))
    , m_state(std::exchange(other.m_state, State::Busy))
    , m_reason(std::move(other.m_reason))
{ }

FolderLock &FolderLock::operator=(FolderLock &&other) noexcept
{
    std::swap(m_descriptor, other.m_descriptor);
    std::swap(m_state, other.m_state);
    std::swap(m_reason, other.m_reason);
    return *this;
}

FolderLock::~FolderLock()
{
    // Closing the folder lets go of the lock.
    if (m_descriptor >= 0)
        ::close(m_descriptor);
}
