// Several copies of the program changing one history at once, each a process of its own.
#include "history/HistoryFile.h"
#include "platform/MemIniFile.h"

#include "platform/AtomicFile.h"

#include "FileModeChecks.h"
#include "HelperProcess.h"
#include "TempFolder.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <ostream>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

constexpr int ResultsEach = 500;
// Long enough that a change which did not wait would be over before the holder writes.
constexpr int HoldMs = 500;
constexpr int HoldUntilKilledMs = 600000;
const QString Intentos = QStringLiteral("Intentos");

class ChangeLockTest : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_folder.isValid()); }

    HistoryFile history() const { return HistoryFile(m_folder.historyFolder()); }
    MemIniFile stored() const { return MemIniFile(m_folder.historyFile()); }
    // Starts a helper that holds the lock for milliseconds and then saves holderName.
    void startHolder(HelperProcess &holder, int milliseconds)
    {
        ASSERT_TRUE(holder.start({ QStringLiteral("hold"), m_folder.historyFolder(), HolderName,
            QString::number(milliseconds) }));
        holder.go();
        ASSERT_EQ(holder.readLine(), QByteArray("locked\n")) << holder.errors().toStdString();
    }

    const QString HolderName = QStringLiteral("Holder");
    TempFolder m_folder;
};

const QString Ace = QStringLiteral("Ace");
const QString Bob = QStringLiteral("Bob");

// Two helpers save ResultsEach results each at the same moment, one into each folder; folders
// that lead to one file must end with all of them.
void saveAtOnceIntoOneFile(const std::array<QString, 2> &folders, const QString &fileName)
{
    const std::array<QString, 2> prefixes { QStringLiteral("First "), QStringLiteral("Second ") };
    std::array<HelperProcess, 2> savers;
    for (size_t saver = 0; saver < savers.size(); ++saver) {
        ASSERT_TRUE(savers[saver].start({ QStringLiteral("save"), folders[saver], prefixes[saver],
            QString::number(ResultsEach) }));
    }
    for (HelperProcess &saver : savers)
        saver.go();
    for (HelperProcess &saver : savers)
        EXPECT_TRUE(saver.succeeded()) << saver.errors().toStdString();

    const MemIniFile copy(fileName);
    EXPECT_EQ(copy.ReadSections().size(), 2 * ResultsEach);
    int lost = 0;
    for (const QString &prefix : prefixes) {
        for (int i = 0; i < ResultsEach; ++i) {
            if (copy.ReadString(prefix + QString::number(i), Intentos, QString())
                != QString::number(i))
                ++lost;
        }
    }
    EXPECT_EQ(lost, 0) << "results lost of " << 2 * ResultsEach;
}

TEST_F(ChangeLockTest, TwoProgramsSavingAtOnceLoseNoResult)
{
    saveAtOnceIntoOneFile(
        { m_folder.historyFolder(), m_folder.historyFolder() }, m_folder.historyFile());
}

TEST_F(ChangeLockTest, TwoProgramsSavingThroughALinkAndTheRealPathLoseNoResult)
{
    // The player's history is a link into a synced folder, which another copy reaches directly.
    const QString synced = m_folder.path(QStringLiteral("Synced/"));
    ASSERT_TRUE(QDir().mkpath(synced));
    ASSERT_TRUE(QDir().mkpath(m_folder.historyFolder()));
    TempFolder::write(synced + QStringLiteral("Historial.dat"), QByteArray());
    ASSERT_TRUE(QFile::link(synced + QStringLiteral("Historial.dat"), m_folder.historyFile()));

    saveAtOnceIntoOneFile({ m_folder.historyFolder(), synced }, m_folder.historyFile());
    EXPECT_TRUE(QFileInfo(m_folder.historyFile()).isSymLink());
}

TEST_F(ChangeLockTest, SaveWaitsForAnotherProgramsChange)
{
    history().saveResult(QStringLiteral("Ace"), QStringLiteral("01:00"), 1);
    HelperProcess holder;
    startHolder(holder, HoldMs);
    history().saveResult(QStringLiteral("Bob"), QStringLiteral("02:00"), 2);
    EXPECT_TRUE(holder.succeeded()) << holder.errors().toStdString();
    EXPECT_EQ(stored().ReadSections(),
        QStringList({ QStringLiteral("Ace"), HolderName, QStringLiteral("Bob") }));
}

TEST_F(ChangeLockTest, ResetWaitsForAnotherProgramsChange)
{
    history().saveResult(QStringLiteral("Ace"), QStringLiteral("01:00"), 1);
    HelperProcess holder;
    startHolder(holder, HoldMs);
    EXPECT_TRUE(history().remove());
    EXPECT_TRUE(holder.succeeded()) << holder.errors().toStdString();
    EXPECT_FALSE(QFileInfo::exists(m_folder.historyFile()));
}

TEST_F(ChangeLockTest, LockOfAProgramThatCrashedIsTakenOver)
{
    history().saveResult(QStringLiteral("Ace"), QStringLiteral("01:00"), 1);
    HelperProcess holder;
    startHolder(holder, HoldUntilKilledMs);
    holder.crash();
    history().saveResult(QStringLiteral("Bob"), QStringLiteral("02:00"), 2);
    EXPECT_EQ(
        stored().ReadSections(), QStringList({ QStringLiteral("Ace"), QStringLiteral("Bob") }));
}

// What may stand where a lock file beside the history could be: none of it may let a save go
// ahead of another program's change.
enum class OddLockPath
{
    Folder,
    Fifo,
    LinkElsewhere,
    DanglingLink,
    ReadOnlyFile,
    AnotherOwnersFile,
    NoneInAFolderThatRefusesNewFiles,
};

struct OddLockCase
{
    OddLockPath kind;
    const char *name;
};

const OddLockCase OddLockCases[] = {
    { OddLockPath::Folder, "Folder" },
    { OddLockPath::Fifo, "Fifo" },
    { OddLockPath::LinkElsewhere, "LinkElsewhere" },
    { OddLockPath::DanglingLink, "DanglingLink" },
    { OddLockPath::ReadOnlyFile, "ReadOnlyFile" },
    { OddLockPath::AnotherOwnersFile, "AnotherOwnersFile" },
    { OddLockPath::NoneInAFolderThatRefusesNewFiles, "FolderThatRefusesNewFiles" },
};

void PrintTo(const OddLockCase &odd, std::ostream *stream)
{
    *stream << odd.name;
}

class OddLockPathTest : public ChangeLockTest, public testing::WithParamInterface<OddLockCase>
{
protected:
    // Puts the odd thing at path; false where this user cannot make it.
    bool make(OddLockPath kind, const QString &path)
    {
        const QByteArray name = QFile::encodeName(path);
        const QString elsewhere = m_folder.path(QStringLiteral("elsewhere"));
        constexpr uid_t Nobody = 65534;
        switch (kind) {
        case OddLockPath::Folder:
            return QDir().mkdir(path);
        case OddLockPath::Fifo:
            return mkfifo(name.constData(), 0600) == 0;
        case OddLockPath::LinkElsewhere:
            TempFolder::write(elsewhere, QByteArray());
            return QFile::link(elsewhere, path);
        case OddLockPath::DanglingLink:
            return QFile::link(elsewhere, path);
        case OddLockPath::ReadOnlyFile:
            TempFolder::write(path, QByteArray());
            return chmod(name.constData(), 0444) == 0;
        case OddLockPath::AnotherOwnersFile:
            TempFolder::write(path, QByteArray());
            return geteuid() == 0 && chown(name.constData(), Nobody, Nobody) == 0;
        case OddLockPath::NoneInAFolderThatRefusesNewFiles:
            return true;
        }
        return false;
    }
};

TEST_P(OddLockPathTest, SaveNeverGoesAheadOfAnotherProgramsChange)
{
    const QString lockPath = m_folder.historyFile() + QStringLiteral(".lock");
    history().saveResult(Ace, QStringLiteral("01:00"), 1);
    // Whatever a save left there goes: the odd thing takes its place.
    QFile::remove(lockPath);
    if (!make(GetParam().kind, lockPath))
        GTEST_SKIP() << "this user cannot make " << GetParam().name;
    const QFileInfo before(lockPath);

    {
        const bool refuse = GetParam().kind == OddLockPath::NoneInAFolderThatRefusesNewFiles;
        const std::unique_ptr<RefusingFolder> refusing
            = refuse ? std::make_unique<RefusingFolder>(m_folder.historyFolder()) : nullptr;
        // Both copies obey file modes, as a player's do, root included.
        HelperProcess holder;
        holder.obeyFileModes();
        startHolder(holder, HoldMs);
        {
            const FileModeChecks checks;
            history().saveResult(Bob, QStringLiteral("02:00"), 2);
        }
        EXPECT_TRUE(holder.succeeded()) << holder.errors().toStdString();
    }

    // The holder saved from the copy it loaded before Bob's save began: Bob's save waited.
    EXPECT_EQ(stored().ReadSections(), QStringList({ Ace, HolderName, Bob }));
    const QFileInfo after(lockPath);
    EXPECT_EQ(after.exists(), before.exists());
    EXPECT_EQ(after.isSymLink(), before.isSymLink());
    EXPECT_EQ(after.isDir(), before.isDir());
}

INSTANTIATE_TEST_SUITE_P(Everywhere, OddLockPathTest, testing::ValuesIn(OddLockCases),
    [](const testing::TestParamInfo<OddLockCase> &info) { return std::string(info.param.name); });

// A save interrupted for good in the middle of its write: the helper is stopped by the system
// when its file passes a size limit, as it would be by a crash or a power cut.
void leaveALeftover(const QString &historyFolder)
{
    constexpr rlim_t SizeLimit = 4096;
    HelperProcess saver;
    saver.process().setChildProcessModifier([] {
        const rlimit noCore { 0, 0 };
        setrlimit(RLIMIT_CORE, &noCore);
        const rlimit small { SizeLimit, SizeLimit };
        setrlimit(RLIMIT_FSIZE, &small);
    });
    ASSERT_TRUE(saver.start(
        { QStringLiteral("save"), historyFolder, QStringLiteral("Cut "), QStringLiteral("1") }));
    saver.go();
    EXPECT_FALSE(saver.succeeded()) << "the save was not cut short";
}

// The operations that change the history, as the result dialog and the viewer run them.
struct Change
{
    const char *name;
    std::function<void(const HistoryFile &)> run;
};

const Change Changes[] = {
    { "save",
        [](const HistoryFile &history) { history.saveResult(Bob, QStringLiteral("02:00"), 2); } },
    { "delete", [](const HistoryFile &history) { history.deleteResult(Ace); } },
    { "reset", [](const HistoryFile &history) { EXPECT_TRUE(history.remove()); } },
};

void PrintTo(const Change &change, std::ostream *stream)
{
    *stream << change.name;
}

class PlayersFilesTest : public ChangeLockTest, public testing::WithParamInterface<Change>
{
};

TEST_P(PlayersFilesTest, SurviveWhileTheLeftoverOfAnInterruptedSaveGoes)
{
    // A history larger than the size limit, so that the interrupted save is cut mid-write.
    constexpr int Results = 400;
    for (int i = 0; i < Results; ++i)
        history().saveResult(Ace + QString::number(i), QStringLiteral("01:00"), i);
    history().saveResult(Ace, QStringLiteral("01:00"), 1);
    leaveALeftover(m_folder.historyFolder());
    const QStringList leftovers = QDir(m_folder.historyFolder())
                                      .entryList({ QStringLiteral("Historial.dat.*") })
                                      .filter(QString::fromLatin1(AtomicFile::TemporaryInfix));
    ASSERT_EQ(leftovers.size(), 1) << "the interrupted save left no temporary file";

    const QStringList own = { QStringLiteral("Historial.dat.backup"),
        QStringLiteral("Historial.dat.BACKUP"), QStringLiteral("Historial.dat.before"),
        QStringLiteral("Historial.dat.old123"), QStringLiteral("Historial.dat.zzzzzz") };
    // Old, as a copy made with cp -p or restored from an archive is, and so is the leftover.
    const timespec then { time(nullptr) - 3600, 0 };
    const timespec times[2] { then, then };
    for (const QString &name : own + leftovers) {
        const QString path = m_folder.historyFolder() + name;
        if (!QFileInfo::exists(path))
            TempFolder::write(path, "the player's own copy");
        utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0);
    }

    GetParam().run(history());
    for (const QString &name : own)
        EXPECT_TRUE(QFileInfo::exists(m_folder.historyFolder() + name)) << name.toStdString();
    EXPECT_FALSE(QFileInfo::exists(m_folder.historyFolder() + leftovers.first()));
}

INSTANTIATE_TEST_SUITE_P(EveryChange, PlayersFilesTest, testing::ValuesIn(Changes),
    [](const testing::TestParamInfo<Change> &info) {
        std::string name = info.param.name;
        std::erase(name, ' ');
        return name;
    });

} // namespace
