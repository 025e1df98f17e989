#include "HistoryFile.h"

#include "platform/PlatformErrors.h"
#include "platform/SpecialFolders.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {
constexpr QChar PathDelimiter = u'/';
const QString Tiempo = QString::fromLatin1(HistoryFile::KeyTiempo);
const QString Intentos = QString::fromLatin1(HistoryFile::KeyIntentos);

constexpr auto LockSuffix = ".lock";
// How long a change waits for another program's change to end before it gives up, and how
// often it looks again meanwhile: often enough to catch the moment between two changes of a
// program that saves in a loop.
constexpr std::chrono::seconds LockWait { 10 };
constexpr std::chrono::milliseconds LockRetry { 1 };
constexpr mode_t NewFileMode = 0666;
constexpr auto InUseReason = "Another program is changing it; try again in a moment.";
constexpr auto FolderFailure = "The folder \"%1\" could not be created: %2";
constexpr mode_t NewFolderMode = 0777;

QString systemReason(int errorNumber)
{
    return QString::fromLocal8Bit(std::strerror(errorNumber));
}

// The first level of folder that is no folder and cannot become one, with the system's reason;
// the empty text when every level is a folder. QDir::mkpath tells only that it failed.
QString whyNoFolder(const QString &folder)
{
    const QString clean = QDir::cleanPath(folder);
    qsizetype end = 0;
    do {
        end = clean.indexOf(PathDelimiter, end + 1);
        const QString level = end < 0 ? clean : clean.first(end);
        const QFileInfo info(level);
        if (info.isDir())
            continue;
        int reason = ENOTDIR;
        if (!info.exists()) {
            if (::mkdir(QFile::encodeName(level).constData(), NewFolderMode) == 0)
                continue;
            reason = errno;
        }
        return QString::fromLatin1(FolderFailure).arg(level, systemReason(reason));
    } while (end >= 0);
    return QString();
}
} // namespace

QString HistoryFile::HistoryFolderFor(const QString &applicationDataFolder)
{
    QString base = applicationDataFolder;
    if (!base.endsWith(PathDelimiter))
        base += PathDelimiter;
    return base + QLatin1String(FolderName) + PathDelimiter;
}

QString HistoryFile::HistoryFolder()
{
    return HistoryFolderFor(SpecialFolders::GetSpecialFolderPath(SpecialFolders::CSIDL_APPDATA));
}

HistoryFile::HistoryFile(const QString &historyFolder)
    : m_folder(historyFolder)
{ }

QString HistoryFile::filePath() const
{
    return m_folder + QLatin1String(FileName);
}

bool HistoryFile::exists() const
{
    const QFileInfo info(filePath());
    return info.exists() && !info.isDir();
}

MemIniFile HistoryFile::load() const
{
    return MemIniFile(filePath());
}

HistoryFile::ChangeLock::ChangeLock(int descriptor)
    : m_descriptor(descriptor)
{ }

HistoryFile::ChangeLock::ChangeLock(ChangeLock &&other) noexcept
    : m_descriptor(std::exchange(other.m_descriptor, -1))
{ }

HistoryFile::ChangeLock &HistoryFile::ChangeLock::operator=(ChangeLock &&other) noexcept
{
    std::swap(m_descriptor, other.m_descriptor);
    return *this;
}

HistoryFile::ChangeLock::~ChangeLock()
{
    // Closing the file lets go of the lock.
    if (m_descriptor >= 0)
        ::close(m_descriptor);
}

namespace {

// The lock file, opened for the lock of the system, or -1 when there is none to hold. It is
// never removed: a program could otherwise lock a file that another has just unlinked.
int openLockFile(const QString &lockFileName)
{
    const int descriptor = ::open(QFile::encodeName(lockFileName).constData(),
        O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, NewFileMode);
    if (descriptor < 0)
        return -1;
    struct stat status = {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(descriptor);
        return -1;
    }
    return descriptor;
}

} // namespace

HistoryFile::ChangeLock HistoryFile::lockForChange() const
{
    ChangeLock lock(openLockFile(filePath() + QLatin1String(LockSuffix)));
    const QDeadlineTimer deadline(LockWait);
    while (lock.isHeld() && ::flock(lock.m_descriptor, LOCK_EX | LOCK_NB) != 0) {
        // A file system that cannot lock at all must not stop every change.
        if (errno != EWOULDBLOCK && errno != EINTR)
            lock = ChangeLock(-1);
        else if (deadline.hasExpired())
            throw FileOpenError(filePath(), QString::fromLatin1(InUseReason));
        else
            QThread::msleep(LockRetry.count());
    }
    // Only while no other program can be in the middle of a save.
    if (lock.isHeld())
        MemIniFile::removeLeftoverTemporaryFiles(filePath(), LeftoverAge);
    return lock;
}

void HistoryFile::saveResult(
    const QString &name, const QString &elapsedText, std::int32_t failedAttempts) const
{
    if (!QFileInfo(m_folder).isDir() && !QDir().mkpath(m_folder)) {
        const QString reason = whyNoFolder(m_folder);
        if (!reason.isEmpty())
            throw FileWriteError(filePath(), reason);
    }
    const ChangeLock lock = lockForChange();
    MemIniFile copy = load();
    copy.WriteString(name, Tiempo, elapsedText);
    copy.WriteString(name, Intentos, QString::number(failedAttempts));
    copy.UpdateFile();
}

bool HistoryFile::remove() const
{
    if (!exists())
        return false;
    try {
        const ChangeLock lock = lockForChange();
        return QFile::remove(filePath());
    } catch (const FileOpenError &) {
        // Like any other deletion that did not happen.
        return false;
    }
}
