/*
 * Writes whole files through POSIX descriptors, normally by filling a sibling of the target and
 * renaming it into place. The write paths all end in writeAndClose(), which hands back an errno
 * value; the callers remove what they created and turn that value into a FileWriteError. Names
 * made while replacing are recognised again by removeLeftovers(), so the infix, the letters and
 * their count must stay in step with the pattern.
 */
#include "AtomicFile.h"

#include "platform/PlatformErrors.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int RandomLetters = 6;
constexpr QStringView Letters = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
// Names to try before a folder full of our temporary files counts as a failure.
constexpr int NameTries = 100;
// Bounds the walk along links, so that links leading to each other cannot keep linkTarget() going
// forever.
constexpr int MaxLinkDepth = 40;
constexpr mode_t NewFileMode = 0666;
// Until its bytes are in, a replacement of an existing file is for its owner's eyes only.
constexpr mode_t PrivateMode = 0600;
// Keeps the set-ID and sticky bits along with the permissions, and drops the file type that
// st_mode also holds.
constexpr mode_t PermissionBits = 07777;
// For a target "a.ini" this matches "a.ini.brivando-new-" followed by exactly six letters or
// digits.
constexpr auto LeftoverPattern = "^%1%2[A-Za-z0-9]{%3}$";

QString randomLetters()
{
    QString letters;
    for (int i = 0; i < RandomLetters; ++i)
        letters += Letters[QRandomGenerator::global()->bounded(int(Letters.size()))];
    return letters;
}

// write() may take only part of the bytes: if 4096 of 10000 go, the next round starts at 4096 with
// 5904 left. On false, errno holds the reason.
bool writeAll(int descriptor, QByteArrayView bytes)
{
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t count
            = ::write(descriptor, bytes.data() + written, size_t(bytes.size() - written));
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0) {
            // A count of zero sets no errno, and a stale 0 would reach the caller as success.
            if (count == 0)
                errno = EIO;
            return false;
        }
        written += count;
    }
    return true;
}

// Writes the bytes produce gives to an open file, syncs them and closes it; the errno of the
// first failure, or 0. The file is closed also when produce throws, which goes on.
int writeAndClose(int descriptor, const AtomicFile::Producer &produce)
{
    int failure = 0;
    try {
        produce([descriptor, &failure](QByteArrayView piece) {
            if (failure == 0 && !writeAll(descriptor, piece))
                failure = errno;
        });
    } catch (...) {
        ::close(descriptor);
        throw;
    }
    // The sync must come before replace() renames the file, or a crash could leave the new name on
    // data that never reached the disk.
    if (failure == 0 && ::fsync(descriptor) != 0)
        failure = errno;
    // Closing can report a write error too, but an earlier failure is the one kept.
    if (::close(descriptor) != 0 && failure == 0)
        failure = errno;
    return failure;
}

// The producer only refers to bytes, which must outlive it.
AtomicFile::Producer producerOf(const QByteArray &bytes)
{
    return [&bytes](const AtomicFile::Sink &sink) { sink(bytes); };
}

// These errors concern making a file in the folder, so the existing file may still be writable. A
// full disk is not among them: writing in place would truncate the old file first.
bool folderRefusesNewFiles(int errorNumber)
{
    return errorNumber == EACCES || errorNumber == EPERM || errorNumber == EROFS;
}

// The one way left where no new file can be made beside the target.
void writeInPlace(
    const QString &fileName, const QString &target, const AtomicFile::Producer &produce)
{
    // Without O_CREAT this opens only a file that exists, and O_TRUNC empties it before produce
    // has given anything.
    const int descriptor
        = ::open(QFile::encodeName(target).constData(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (descriptor < 0)
        throw FileWriteError(fileName, systemReason(errno));
    if (const int failure = writeAndClose(descriptor, produce))
        throw FileWriteError(fileName, systemReason(failure));
}

} // namespace

QString AtomicFile::linkTarget(const QString &fileName)
{
    QFileInfo info(fileName);
    for (int depth = 0; depth < MaxLinkDepth && info.isSymLink(); ++depth)
        info.setFile(info.symLinkTarget());
    return info.filePath();
}

void AtomicFile::createNew(const QString &fileName, const QByteArray &bytes)
{
    const QByteArray path = QFile::encodeName(fileName);
    // O_EXCL fails if the name is taken, so the unlink below only concerns a file created here.
    const int descriptor = ::open(
        path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, NewFileMode);
    if (descriptor < 0)
        throw FileWriteError(fileName, systemReason(errno));
    if (const int failure = writeAndClose(descriptor, producerOf(bytes))) {
        // A partial copy would only look like a whole one.
        ::unlink(path.constData());
        throw FileWriteError(fileName, systemReason(failure));
    }
}

void AtomicFile::replace(const QString &fileName, const QByteArray &bytes)
{
    replace(fileName, producerOf(bytes));
}

void AtomicFile::replace(const QString &fileName, const Producer &produce)
{
    const QString target = linkTarget(fileName);
    const QByteArray targetPath = QFile::encodeName(target);
    struct stat existing = {};
    const bool exists = ::stat(targetPath.constData(), &existing) == 0;
    // Only a regular file is replaced: a device, a FIFO or a folder would be put aside.
    if (exists && !wrongKindReason(existing.st_mode).isEmpty())
        throw FileWriteError(fileName, wrongKindReason(existing.st_mode));

    QByteArray temporaryPath;
    int descriptor = -1;
    for (int attempt = 0; attempt < NameTries && descriptor < 0; ++attempt) {
        // The temporary file shares the target's folder because rename() cannot move a file across
        // file systems.
        temporaryPath = QFile::encodeName(target + QLatin1String(TemporaryInfix) + randomLetters());
        descriptor = ::open(temporaryPath.constData(),
            O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
            exists ? PrivateMode : NewFileMode);
        // Only a name already taken is worth another try; any other error ends the loop with errno
        // intact.
        if (descriptor < 0 && errno != EEXIST)
            break;
    }
    if (descriptor < 0) {
        const int failure = errno;
        if (!exists || !folderRefusesNewFiles(failure))
            throw FileWriteError(fileName, systemReason(failure));
        // produce has not run yet at this point, so it still runs only once.
        writeInPlace(fileName, target, produce);
        return;
    }

    int failure = 0;
    try {
        if (exists && ::fchmod(descriptor, existing.st_mode & PermissionBits) != 0)
            failure = errno;
        // Runs even after fchmod() has failed, because it also closes the descriptor; the earlier
        // failure is then kept.
        if (const int writeFailure = writeAndClose(descriptor, produce); failure == 0)
            failure = writeFailure;
    } catch (...) {
        ::unlink(temporaryPath.constData());
        throw;
    }
    if (failure == 0 && ::rename(temporaryPath.constData(), targetPath.constData()) != 0)
        failure = errno;
    if (failure != 0) {
        ::unlink(temporaryPath.constData());
        throw FileWriteError(fileName, systemReason(failure));
    }
}

int AtomicFile::removeLeftovers(const QString &fileName, std::chrono::seconds age)
{
    const QFileInfo file(linkTarget(fileName));
    const QRegularExpression ours(QString::fromLatin1(LeftoverPattern)
                                      .arg(QRegularExpression::escape(file.fileName()),
                                          QRegularExpression::escape(QLatin1String(TemporaryInfix)))
                                      .arg(RandomLetters));
    // With an age of 3600 seconds at 12:00, a file last modified at 10:59 goes and one from 11:00
    // stays.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-age.count());
    int removed = 0;
    // Hidden entries are needed because the temporary file of a target whose name starts with a
    // dot starts with one too.
    const QFileInfoList entries
        = file.dir().entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    for (const QFileInfo &entry : entries) {
        if (ours.match(entry.fileName()).hasMatch() && entry.lastModified() < before
            && QFile::remove(entry.filePath()))
            ++removed;
    }
    return removed;
}
