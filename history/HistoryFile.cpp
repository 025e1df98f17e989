/*
 * Finds the history file below the user's data folder and changes it one whole operation at a
 * time. A save or a deletion takes the folder lock, loads a fresh copy, edits that copy in memory
 * and writes it back before the lock goes. The object holds only the folder's path, so nothing
 * read in one call is reused in the next. Failures to lock surface as FileOpenError, except when
 * the whole file is removed, where they become false.
 */
#include "HistoryFile.h"

#include "platform/AtomicFile.h"
#include "platform/PlatformErrors.h"
#include "platform/SpecialFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <utility>

namespace {
using SpecialFolders::PathDelimiter;

// How long a change waits for another program's change to end before it gives up.
constexpr std::chrono::seconds LockWait { 10 };
constexpr auto InUseReason = "Another program is changing it; try again in a moment.";
constexpr auto NoLockReason
    = "It was not changed, as other copies of the game could not be kept out meanwhile: %1";
constexpr auto FolderFailure = "The folder \"%1\" could not be created: %2";
// The process's umask still takes bits away from this mode.
constexpr mode_t NewFolderMode = 0777;

// The first level of folder that is no folder and cannot become one, with the system's reason;
// the empty text when every level is a folder. QDir::mkpath tells only that it failed.
QString whyNoFolder(const QString &folder)
{
    const QString clean = QDir::cleanPath(folder);
    qsizetype end = 0;
    // Searching from end + 1 skips a leading delimiter: "/a/b" is tried as "/a", then as "/a/b". A
    // continue jumps to the loop's condition, so the last level ends the loop as well.
    do {
        end = clean.indexOf(PathDelimiter, end + 1);
        const QString level = end < 0 ? clean : clean.first(end);
        const QFileInfo info(level);
        if (info.isDir())
            continue;
        // Stands when the level exists but is no folder; mkdir is then not tried.
        int reason = ENOTDIR;
        if (!info.exists()) {
            if (::mkdir(QFile::encodeName(level).constData(), NewFolderMode) == 0)
                continue;
            reason = errno;
        }
        // Both texts go in with one arg call, so a "%2" inside a folder's name is not replaced.
        return QString::fromLatin1(FolderFailure).arg(level, systemReason(reason));
    } while (end >= 0);
    return QString();
}
} // namespace

QString HistoryFile::historyFolderFor(const QString &applicationDataFolder)
{
    return SpecialFolders::withTrailingDelimiter(applicationDataFolder) + QLatin1String(FolderName)
        + PathDelimiter;
}

QString HistoryFile::historyFolder()
{
    return historyFolderFor(SpecialFolders::dataFolder());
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
    // QFileInfo follows links, so a link whose target is gone counts as no file.
    const QFileInfo info(filePath());
    return info.exists() && !info.isDir();
}

MemIniFile HistoryFile::load() const
{
    return MemIniFile(filePath());
}

HistoryFile::ChangeLock HistoryFile::lockForChange() const
{
    const QString file = AtomicFile::linkTarget(filePath());
    ChangeLock lock = FolderLock::take(QFileInfo(file).absolutePath(), LockWait);
    switch (lock.state()) {
    case FolderLock::State::Busy:
        throw FileOpenError(filePath(), QString::fromLatin1(InUseReason));
    case FolderLock::State::Unavailable:
        throw FileOpenError(filePath(), QString::fromLatin1(NoLockReason).arg(lock.reason()));
    case FolderLock::State::Held:
        break;
    }
    // Only while no other program can be in the middle of a save.
    AtomicFile::removeLeftovers(file, LeftoverAge);
    return lock;
}

void HistoryFile::saveResult(
    const QString &name, const QString &elapsedText, std::int32_t failedAttempts) const
{
    // The folder must exist before the lock, which is taken on it.
    if (!QFileInfo(m_folder).isDir() && !QDir().mkpath(m_folder)) {
        const QString reason = whyNoFolder(m_folder);
        // An empty reason means every level is a folder by now, so the save goes on.
        if (!reason.isEmpty())
            throw FileWriteError(filePath(), reason);
    }
    const ChangeLock lock = lockForChange();
    MemIniFile copy = load();
    copy.writeString(name, QString::fromLatin1(ElapsedTimeKey), elapsedText);
    copy.writeString(name, QString::fromLatin1(FailedAttemptsKey), QString::number(failedAttempts));
    copy.updateFile();
}

void HistoryFile::deleteResult(const QString &name) const
{
    const ChangeLock lock = lockForChange();
    MemIniFile copy = load();
    copy.eraseSection(name);
    copy.updateFile();
}

bool HistoryFile::remove() const
{
    if (!exists())
        return false;
    try {
        const ChangeLock lock = lockForChange();
        // The file is removed before the lock's destructor runs.
        return QFile::remove(filePath());
    } catch (const FileOpenError &) {
        // Like any other deletion that did not happen.
        return false;
    }
}
