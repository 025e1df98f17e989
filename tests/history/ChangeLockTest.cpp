// Several copies of the program changing one history at once, each a process of its own.
#include "history/HistoryFile.h"
#include "platform/MemIniFile.h"

#include "platform/AtomicFile.h"
#include "platform/PlatformErrors.h"

#include "HelperProcess.h"
#include "TempFolder.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <functional>
#include <ostream>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

constexpr int ResultsEach = 500;
// Long enough that a change which did not wait would be over before the holder writes.
constexpr int HoldMs = 500;
constexpr int HoldUntilKilledMs = 600000;
const QString FailedAttemptsKey = QStringLiteral("Intentos");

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
    EXPECT_EQ(copy.readSections().size(), 2 * ResultsEach);
    int lost = 0;
    for (const QString &prefix : prefixes) {
        for (int i = 0; i < ResultsEach; ++i) {
            if (copy.readString(prefix + QString::number(i), FailedAttemptsKey, QString())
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
    EXPECT_EQ(stored().readSections(),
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
        stored().readSections(), QStringList({ QStringLiteral("Ace"), QStringLiteral("Bob") }));
}

TEST_F(ChangeLockTest, SaveWaitsForAnotherProgramsChangeBesideTheLockFileOfAnOlderVersion)
{
    // Older versions locked a file of their own beside the history and left it there. It is
    // no longer ours to use or to remove: the lock is on the folder, whatever lies beside.
    const QString oldLockFile = m_folder.historyFile() + QStringLiteral(".lock");
    history().saveResult(Ace, QStringLiteral("01:00"), 1);
    TempFolder::write(oldLockFile, QByteArray());

    HelperProcess holder;
    startHolder(holder, HoldMs);
    history().saveResult(Bob, QStringLiteral("02:00"), 2);
    EXPECT_TRUE(holder.succeeded()) << holder.errors().toStdString();

    // The holder saved from the copy it loaded before Bob's save began: Bob's save waited.
    EXPECT_EQ(stored().readSections(), QStringList({ Ace, HolderName, Bob }));
    EXPECT_TRUE(QFileInfo(oldLockFile).isFile());
    EXPECT_EQ(TempFolder::read(oldLockFile), QByteArray());
}

TEST_F(ChangeLockTest, TemporaryFileOfAProgramHoldingTheHistoryStaysWhateverItsAge)
{
    // A save of another program that has taken longer than a leftover's age: while that
    // program holds the history, its temporary file is its own, and a change that cannot have
    // the history gives up without touching it.
    history().saveResult(Ace, QStringLiteral("01:00"), 1);
    HelperProcess holder;
    ASSERT_TRUE(holder.start(
        { QStringLiteral("hold"), m_folder.historyFolder(), HolderName, QStringLiteral("told") }));
    holder.go();
    ASSERT_EQ(holder.readLine(), QByteArray("locked\n")) << holder.errors().toStdString();
    const QString slowSave = m_folder.historyFile() + QLatin1String(AtomicFile::TemporaryInfix)
        + QStringLiteral("SlowOn");
    TempFolder::write(slowSave, "half of a save");
    const std::chrono::seconds age = 2 * HistoryFile::LeftoverAge;
    const timespec then { time(nullptr) - age.count(), 0 };
    const timespec times[2] { then, then };
    ASSERT_EQ(utimensat(AT_FDCWD, QFile::encodeName(slowSave).constData(), times, 0), 0);

    try {
        history().deleteResult(Ace);
        ADD_FAILURE() << "the change went ahead while another program held the history";
    } catch (const FileOpenError &error) {
        EXPECT_EQ(error.message().toStdString(),
            QStringLiteral("Cannot open file \"%1\". Another program is changing it; try again "
                           "in a moment.")
                .arg(m_folder.historyFile())
                .toStdString());
    }
    EXPECT_TRUE(QFileInfo::exists(slowSave)) << "the other program's temporary file went";
    holder.go();
    EXPECT_TRUE(holder.succeeded()) << holder.errors().toStdString();
    EXPECT_EQ(stored().readSections(), QStringList({ Ace, HolderName }));
}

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
