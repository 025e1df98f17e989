/*
 * Tests how AtomicFile replaces a file's content and clears away what interrupted replacements
 * left behind, on real files in a temporary folder. The fixture names the target file, lists the
 * folder with its hidden entries and can backdate an entry, so that a test can judge the folder as
 * a whole and not just the target. The replacement tests break the write at different points, by a
 * limit on file size or by a producer that throws, then check that the old bytes are there and
 * that nothing lies beside them.
 */
#include "platform/AtomicFile.h"
#include "platform/PlatformErrors.h"

#include "FileSizeLimit.h"
#include "TempFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>

namespace {

// The age handed to removeLeftovers. Backdated entries are 120 seconds old, a full minute past it,
// while entries just written are far below it, so a slow run does not blur the two.
constexpr std::chrono::seconds Age { 60 };
constexpr std::chrono::seconds Older { 120 };

class AtomicFileTest : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_folder.isValid()); }

    QString fileName() const { return m_folder.path(QStringLiteral("Historial.dat")); }
    QStringList folderEntries() const
    {
        // Hidden and System are asked for so that a name starting with a dot, a dangling link or a
        // special file would show up too.
        return QDir(m_folder.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }
    // Sets the modification time of a name in the folder, without following a link, into the
    // past.
    void makeOld(const QString &name) const
    {
        const timespec then { time(nullptr) - Older.count(), 0 };
        const timespec times[2] { then, then };
        // Without AT_SYMLINK_NOFOLLOW the call on a link would backdate the file it leads to and
        // leave the link itself new.
        utimensat(AT_FDCWD, QFile::encodeName(m_folder.path(name)).constData(), times,
            AT_SYMLINK_NOFOLLOW);
    }

    TempFolder m_folder;
};

TEST_F(AtomicFileTest, OnlyOldLeftoversOfOurOwnAreRemoved)
{
    struct Entry
    {
        const char *name;
        bool old;
        bool removed;
    };
    // The removed names are the target's name, ".brivando-new-" and six letters or digits, and
    // they are old. The others miss by one thing each: "GhIjKl" has the right form but is new,
    // "AbC12" has five characters, "AbC1234" seven, "AbC12-" a dash, and the last two belong to
    // other base names.
    const Entry files[] = {
        { "Historial.dat.brivando-new-AbC123", true, true },
        { "Historial.dat.brivando-new-zzzzzz", true, true },
        { "Historial.dat.brivando-new-GhIjKl", false, false },
        { "Historial.dat.brivando-new-AbC12", true, false },
        { "Historial.dat.brivando-new-AbC1234", true, false },
        { "Historial.dat.brivando-new-AbC12-", true, false },
        // The player's own copies, and what a general temporary file would be named.
        { "Historial.dat.backup", true, false },
        { "Historial.dat.BACKUP", true, false },
        { "Historial.dat.Backup", true, false },
        { "Historial.dat.before", true, false },
        { "Historial.dat.old123", true, false },
        { "Historial.dat.zzzzzz", true, false },
        { "Historial.dat.AbCdEf", true, false },
        { "Historial.dat.lock", true, false },
        { "Historial.dat.unreadable-20260101-000000", true, false },
        { "Historial.dat", true, false },
        { "Other.dat.brivando-new-AbC123", true, false },
        { "XHistorial.dat.brivando-new-AbC123", true, false },
    };
    for (const Entry &file : files) {
        // The content is the same everywhere, so name and age are all that can decide.
        TempFolder::write(m_folder.path(QString::fromLatin1(file.name)), "kept?");
        if (file.old)
            makeOld(QString::fromLatin1(file.name));
    }
    // A folder and a link under our pattern are not files of ours.
    const QString folder = QStringLiteral("Historial.dat.brivando-new-QwErTy");
    const QString link = QStringLiteral("Historial.dat.brivando-new-ZxCvBn");
    ASSERT_TRUE(QDir(m_folder.path()).mkdir(folder));
    // The link leads to an existing regular file, so a check that followed it would take it for a
    // leftover.
    ASSERT_TRUE(QFile::link(fileName(), m_folder.path(link)));
    makeOld(folder);
    makeOld(link);

    // The return value counts the files removed: the two marked in the table, without the folder
    // and the link.
    EXPECT_EQ(AtomicFile::removeLeftovers(fileName(), Age), 2);
    for (const Entry &file : files) {
        EXPECT_EQ(QFileInfo::exists(m_folder.path(QString::fromLatin1(file.name))), !file.removed)
            << file.name;
    }
    EXPECT_TRUE(QFileInfo(m_folder.path(folder)).isDir());
    EXPECT_TRUE(QFileInfo(m_folder.path(link)).isSymLink());
}

TEST_F(AtomicFileTest, LeftoversAreLookedForWhereALinkLeads)
{
    ASSERT_TRUE(QDir(m_folder.path()).mkdir(QStringLiteral("real")));
    const QString target = m_folder.path(QStringLiteral("real/Historial.dat"));
    TempFolder::write(target, "history");
    // The target's name in the test folder is now a link into "real". The leftover lies beside the
    // file the link leads to, so a search beside the link itself would find nothing and return 0.
    ASSERT_TRUE(QFile::link(target, fileName()));
    const QString leftover = QStringLiteral("real/Historial.dat.brivando-new-AbC123");
    TempFolder::write(m_folder.path(leftover), "interrupted");
    makeOld(leftover);

    EXPECT_EQ(AtomicFile::removeLeftovers(fileName(), Age), 1);
    EXPECT_FALSE(QFileInfo::exists(m_folder.path(leftover)));
}

TEST_F(AtomicFileTest, ReplacementKeepsTheFilesPermissionsAndLeavesNothingBeside)
{
    TempFolder::write(fileName(), "before");
    // A mode of 0640 differs from the 0600 or 0644 that a new file commonly gets, so a replacement
    // that did not carry the old mode over would show.
    ASSERT_EQ(chmod(QFile::encodeName(fileName()).constData(), 0640), 0);
    AtomicFile::replace(fileName(), "after");

    EXPECT_EQ(TempFolder::read(fileName()), QByteArray("after"));
    struct stat status = {};
    ASSERT_EQ(stat(QFile::encodeName(fileName()).constData(), &status), 0);
    // The mask drops the file type bits and keeps the permissions with the set-id and sticky bits.
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    EXPECT_EQ(folderEntries(), QStringList { QStringLiteral("Historial.dat") });
}

TEST_F(AtomicFileTest, FailedReplacementLeavesTheFileWholeAndNoTemporaryFile)
{
    TempFolder::write(fileName(), "before");
    {
        // The new text has 13 bytes and the limit is 4, so the write is cut off. The limit ends
        // with its block, before the checks.
        const FileSizeLimit limit(4);
        EXPECT_THROW(AtomicFile::replace(fileName(), "a longer text"), FileWriteError);
    }
    EXPECT_EQ(TempFolder::read(fileName()), QByteArray("before"));
    EXPECT_EQ(folderEntries(), QStringList { QStringLiteral("Historial.dat") });
}

TEST_F(AtomicFileTest, WriteFailingAmidThePiecesLeavesTheFileWholeAndNoTemporaryFile)
{
    TempFolder::write(fileName(), "before");
    const QByteArray first = "the first piece fits, ";
    {
        // The limit is exactly the first piece's 22 bytes: that piece can go out whole, and the
        // failure falls on the second.
        const FileSizeLimit limit(first.size());
        try {
            AtomicFile::replace(fileName(), [&](const AtomicFile::Sink &sink) {
                sink(first);
                sink("the second does not, ");
                // A piece offered after the failure must not hide it or change the reason that is
                // reported.
                sink("and the third comes after the failure");
            });
            ADD_FAILURE() << "a cut-off write was reported as done";
        } catch (const FileWriteError &error) {
            EXPECT_EQ(error.message().toStdString(),
                QStringLiteral("Cannot create file \"%1\". File too large")
                    .arg(fileName())
                    .toStdString());
        }
    }
    EXPECT_EQ(TempFolder::read(fileName()), QByteArray("before"));
    EXPECT_EQ(folderEntries(), QStringList { QStringLiteral("Historial.dat") });
}

TEST_F(AtomicFileTest, ProducerThatFailsLeavesTheFileWholeAndNoTemporaryFile)
{
    TempFolder::write(fileName(), "before");
    // The error comes from the producer and not from the disk, after a piece has already been
    // handed over. It has to leave replace() as the std::runtime_error it is, with the half-made
    // file cleared away.
    const auto failing = [](const AtomicFile::Sink &sink) {
        sink("a piece before the failure");
        throw std::runtime_error("no more bytes");
    };
    EXPECT_THROW(AtomicFile::replace(fileName(), failing), std::runtime_error);
    EXPECT_EQ(TempFolder::read(fileName()), QByteArray("before"));
    EXPECT_EQ(folderEntries(), QStringList { QStringLiteral("Historial.dat") });
}

} // namespace
