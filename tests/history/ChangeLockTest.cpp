// Several copies of the program changing one history at once, each a process of its own.
#include "history/HistoryFile.h"
#include "platform/MemIniFile.h"

#include "HelperProcess.h"
#include "TempFolder.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <array>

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

TEST_F(ChangeLockTest, TwoProgramsSavingAtOnceLoseNoResult)
{
    const std::array<QString, 2> prefixes { QStringLiteral("First "), QStringLiteral("Second ") };
    std::array<HelperProcess, 2> savers;
    for (size_t saver = 0; saver < savers.size(); ++saver) {
        ASSERT_TRUE(savers[saver].start({ QStringLiteral("save"), m_folder.historyFolder(),
            prefixes[saver], QString::number(ResultsEach) }));
    }
    for (HelperProcess &saver : savers)
        saver.go();
    for (HelperProcess &saver : savers)
        EXPECT_TRUE(saver.succeeded()) << saver.errors().toStdString();

    const MemIniFile copy = stored();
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

} // namespace
