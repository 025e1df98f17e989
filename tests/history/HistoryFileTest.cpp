/*
 * Checks how results are stored on disk: where the history folder lies, the exact bytes that a
 * save or a deletion leaves, and the error raised when a change cannot be made. The tests of the
 * file share a fixture that opens a new HistoryFile for every call, so that what one call did
 * reaches the next only through the disk. Contents are compared byte for byte, the leading mark
 * and the line ends included. The last part turns to the conversion of failed attempts to numbers,
 * with one table of texts that convert and one of texts that must raise ConversionError.
 */
#include "history/HistoryFile.h"
#include "history/HistoryRanking.h"
#include "platform/PlatformErrors.h"
#include "platform/SpecialFolders.h"

#include "FileModeChecks.h"
#include "FileSizeLimit.h"
#include "TempFolder.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <sys/stat.h>

namespace {

// The UTF-8 byte order mark, which a stored file is expected to start with.
const QByteArray Bom = QByteArrayLiteral("\xEF\xBB\xBF");

struct FolderCase
{
    const char *applicationData;
    const char *historyFolder;
};

// GoogleTest finds this overload by argument-dependent lookup when it prints the parameter;
// without it the struct would be shown as raw bytes, here pointer values that say nothing about
// the case.
void PrintTo(const FolderCase &folder, std::ostream *out)
{
    *out << '"' << folder.applicationData << '"';
}

class HistoryFolderRule : public testing::TestWithParam<FolderCase>
{
};

TEST_P(HistoryFolderRule, AppendsTheProgramFolder)
{
    EXPECT_EQ(HistoryFile::historyFolderFor(QString::fromUtf8(GetParam().applicationData)),
        QString::fromUtf8(GetParam().historyFolder));
}

// A separator is added only where one is missing: "/data" gains a slash before "Brivando", while
// the path that already ends in one gets no second. An empty data folder gives a path from the
// root, not a relative one.
INSTANTIATE_TEST_SUITE_P(Location, HistoryFolderRule,
    testing::Values(FolderCase { "/home/ann/.local/share/", "/home/ann/.local/share/Brivando/" },
        FolderCase { "/data", "/data/Brivando/" }, FolderCase { "", "/Brivando/" }));

TEST(HistoryLocation, FollowsTheDataHome)
{
    // Has to exist before the lookups below: they take no path, yet are expected to lead into this
    // folder.
    const TempFolder folder;
    EXPECT_EQ(SpecialFolders::dataFolder(), folder.path());
    EXPECT_EQ(HistoryFile::historyFolder(), folder.historyFolder());
    EXPECT_EQ(HistoryFile(HistoryFile::historyFolder()).filePath(), folder.historyFile());
}

class HistoryFileTest : public testing::Test
{
protected:
    // A fatal failure here keeps GoogleTest from running the test body, so that no test goes on
    // without its folder.
    void SetUp() override { ASSERT_TRUE(m_folder.isValid()); }

    HistoryFile history() const { return HistoryFile(m_folder.historyFolder()); }
    QByteArray stored() const { return TempFolder::read(m_folder.historyFile()); }

    TempFolder m_folder;
};

TEST_F(HistoryFileTest, FirstSaveCreatesTheFolderAndTheFile)
{
    history().saveResult(QStringLiteral("Ace"), QStringLiteral("03:07"), 12);
    EXPECT_EQ(stored(), Bom + "[Ace]\r\nTiempo=03:07\r\nIntentos=12\r\n\r\n");
}

TEST_F(HistoryFileTest, LaterResultReplacesTheEarlierUnderAnyCase)
{
    history().saveResult(QStringLiteral("Ace"), QStringLiteral("03:07"), 12);
    history().saveResult(QStringLiteral("Bob"), QStringLiteral("10:00"), 40);
    // The section keeps its place before Bob and the spelling of its first save, "Ace"; the empty
    // time and the 0 replace the old values and are written out rather than dropped.
    history().saveResult(QStringLiteral("ACE"), QString(), 0);
    EXPECT_EQ(stored(),
        Bom + "[Ace]\r\nTiempo=\r\nIntentos=0\r\n\r\n[Bob]\r\nTiempo=10:00\r\nIntentos=40\r\n\r\n");
}

TEST_F(HistoryFileTest, SaveOverAFolderReportsTheOpenError)
{
    // With a folder under the file's own name, the history folder is there but the file cannot be
    // opened for writing.
    ASSERT_TRUE(QDir().mkpath(m_folder.historyFile()));
    EXPECT_THROW(
        history().saveResult(QStringLiteral("Ace"), QStringLiteral("03:07"), 12), FileOpenError);
}

TEST_F(HistoryFileTest, SaveWhereNoFolderCanBeMadeNamesThatFolderAndWhy)
{
    // Stands where the history folder would have to be made, so that creating it fails at that
    // very level.
    TempFolder::write(m_folder.path(QStringLiteral("Brivando")), "a file");
    // A name longer than any folder may have stops root as well.
    const QString tooLong = m_folder.path(QString(NAME_MAX + 1, u'x'));
    struct Case
    {
        QString historyFolder;
        // The level at which creation stops, which may lie above the history folder: in the second
        // case it is the overlong name, two levels higher.
        QString failedLevel;
        QString reason;
    };
    const Case cases[] = {
        { m_folder.historyFolder(), m_folder.path(QStringLiteral("Brivando")),
            QStringLiteral("Not a directory") },
        { tooLong + QStringLiteral("/share/Brivando/"), tooLong,
            QStringLiteral("File name too long") },
    };
    for (const Case &failing : cases) {
        const HistoryFile history(failing.historyFolder);
        try {
            history.saveResult(QStringLiteral("Ace"), QStringLiteral("03:07"), 12);
            ADD_FAILURE() << "saved into " << failing.historyFolder.toStdString();
        } catch (const FileWriteError &error) {
            EXPECT_EQ(error.message().toStdString(),
                QStringLiteral("Cannot create file \"%1\". The folder \"%2\" could not be "
                               "created: %3")
                    .arg(history.filePath(), failing.failedLevel, failing.reason)
                    .toStdString());
        }
    }
    // The file in the way must come through the failed save unchanged.
    EXPECT_EQ(TempFolder::read(m_folder.path(QStringLiteral("Brivando"))), QByteArray("a file"));
}

TEST_F(HistoryFileTest, SaveWhereNoLockCanBeHadSaysSoAndChangesNothing)
{
    history().saveResult(QStringLiteral("Ace"), QStringLiteral("03:07"), 12);
    const QByteArray before = stored();
    const QByteArray folder = QFile::encodeName(m_folder.historyFolder());
    // A folder whose entries cannot be listed cannot be locked either, though it takes files.
    ASSERT_EQ(chmod(folder.constData(), S_IWUSR | S_IXUSR), 0);
    {
        const FileModeChecks checks;
        try {
            history().saveResult(QStringLiteral("Bob"), QStringLiteral("01:00"), 3);
            ADD_FAILURE() << "saved without a lock";
        } catch (const FileOpenError &error) {
            EXPECT_EQ(error.message().toStdString(),
                QStringLiteral("Cannot open file \"%1\". It was not changed, as other copies of "
                               "the game could not be kept out meanwhile: Permission denied")
                    .arg(m_folder.historyFile())
                    .toStdString());
        }
    }
    // Gives back the right to list the folder, which anything that clears it away later needs.
    ASSERT_EQ(chmod(folder.constData(), S_IRWXU), 0);
    EXPECT_EQ(stored(), before);
}

TEST_F(HistoryFileTest, SaveIntoAFolderThatRefusesNewFilesWritesTheFileInPlace)
{
    history().saveResult(QStringLiteral("Ace"), QStringLiteral("03:07"), 12);
    {
        // The save before this one matters: only a file that already exists can be rewritten in
        // place while the folder takes no new ones.
        const RefusingFolder refusing(m_folder.historyFolder());
        history().saveResult(QStringLiteral("Bob"), QStringLiteral("01:00"), 3);
    }
    EXPECT_EQ(stored(),
        Bom
            + "[Ace]\r\nTiempo=03:07\r\nIntentos=12\r\n\r\n[Bob]\r\nTiempo=01:00\r\nIntentos="
              "3\r\n\r\n");
}

TEST_F(HistoryFileTest, RemoveDeletesTheFileAndKeepsTheFolder)
{
    // Nothing has been saved yet, and a file that is not there is reported by the result, not by
    // an exception.
    EXPECT_FALSE(history().remove());
    history().saveResult(QStringLiteral("Ace"), QStringLiteral("03:07"), 12);
    EXPECT_TRUE(history().remove());
    EXPECT_FALSE(QFileInfo::exists(m_folder.historyFile()));
    EXPECT_TRUE(QFileInfo(m_folder.historyFolder()).isDir());
}

TEST_F(HistoryFileTest, DeleteResultErasesItsNameOrLeavesTheFileAsItWas)
{
    history().saveResult(QStringLiteral("Ace"), QStringLiteral("03:07"), 12);
    history().saveResult(QStringLiteral("Bob"), QStringLiteral("01:00"), 3);
    const QByteArray both = stored();
    {
        // Makes the write of the shortened file fail for the length of this block; both entries
        // must survive that byte for byte.
        const FileSizeLimit limit(1);
        EXPECT_THROW(history().deleteResult(QStringLiteral("ace")), FileWriteError);
    }
    EXPECT_EQ(stored(), both);

    // With the limit gone the deletion goes through, finding "Ace" under yet another spelling, and
    // Bob's section moves up to follow the mark directly.
    history().deleteResult(QStringLiteral("ACE"));
    EXPECT_EQ(stored(), Bom + "[Bob]\r\nTiempo=01:00\r\nIntentos=3\r\n\r\n");
}

struct ConversionCase
{
    const char *text;
    std::int32_t value;
};

void PrintTo(const ConversionCase &conversion, std::ostream *out)
{
    *out << '"' << conversion.text << '"';
}

class FailedAttemptsText : public testing::TestWithParam<ConversionCase>
{
};

TEST_P(FailedAttemptsText, IsAWholeNumber)
{
    EXPECT_EQ(HistoryRanking::toInteger(QString::fromUtf8(GetParam().text)), GetParam().value);
}

// Both ends of the 32-bit range convert, and leading zeros do not make a number octal. The lowest
// value is written as a subtraction because 2147483648 does not fit an int before the minus is
// applied.
INSTANTIATE_TEST_SUITE_P(Ranking, FailedAttemptsText,
    testing::Values(ConversionCase { "0", 0 }, ConversionCase { "12", 12 },
        ConversionCase { "007", 7 }, ConversionCase { "+5", 5 }, ConversionCase { "-5", -5 },
        ConversionCase { "2147483647", 2147483647 },
        ConversionCase { "-2147483648", -2147483647 - 1 }));

class NotAWholeNumber : public testing::TestWithParam<const char *>
{
};

TEST_P(NotAWholeNumber, RaisesTheConversionError)
{
    const QString text = QString::fromUtf8(GetParam());
    // Caught by hand instead of with EXPECT_THROW because the message has to quote the text
    // exactly as it was given, spaces included.
    try {
        HistoryRanking::toInteger(text);
        FAIL() << "converted " << GetParam();
    } catch (const ConversionError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("'%1' is not a valid integer value").arg(text));
    }
}

// Spaces are not trimmed, a sign alone is no number, and hexadecimal and exponent forms are
// refused. 2147483648 and -2147483649 lie one past either end of the range, and the last text lies
// wholly outside ASCII.
INSTANTIATE_TEST_SUITE_P(Ranking, NotAWholeNumber,
    testing::Values("", "abc", "-", "+", " 5", "5 ", "1.5", "0x10", "1e3", "2147483648",
        "-2147483649", "99999999999999999999", "\xD9\xA1\xD9\xA2"));

} // namespace
