#include "history/HistoryFile.h"
#include "history/HistoryRanking.h"
#include "platform/MemIniFile.h"
#include "platform/PlatformErrors.h"
#include "platform/SpecialFolders.h"

#include "FileModeChecks.h"
#include "TempFolder.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <sys/stat.h>

namespace {

const QByteArray Bom = QByteArrayLiteral("\xEF\xBB\xBF");

// One listed entry as texts of its own.
struct Entry
{
    QString name;
    QString intentos;
    QString tiempo;

    bool operator==(const Entry &other) const = default;
};

std::vector<Entry> entriesOf(const HistoryFile::Listing &listing)
{
    std::vector<Entry> entries;
    for (const HistoryFile::Listing::Row &row : listing.rows)
        entries.push_back({ row.name.toString(), row.intentos.toString(), row.tiempo.toString() });
    return entries;
}

struct FolderCase
{
    const char *applicationData;
    const char *historyFolder;
};

void PrintTo(const FolderCase &folder, std::ostream *out)
{
    *out << '"' << folder.applicationData << '"';
}

class HistoryFolderRule : public testing::TestWithParam<FolderCase>
{
};

TEST_P(HistoryFolderRule, AppendsTheProgramFolder)
{
    EXPECT_EQ(HistoryFile::HistoryFolderFor(QString::fromUtf8(GetParam().applicationData)),
        QString::fromUtf8(GetParam().historyFolder));
}

INSTANTIATE_TEST_SUITE_P(Location, HistoryFolderRule,
    testing::Values(FolderCase { "/home/ann/.local/share/", "/home/ann/.local/share/Brivando/" },
        FolderCase { "/data", "/data/Brivando/" }, FolderCase { "", "/Brivando/" }));

TEST(HistoryLocation, FollowsTheDataHome)
{
    const TempFolder folder;
    EXPECT_EQ(SpecialFolders::GetSpecialFolderPath(SpecialFolders::CSIDL_APPDATA), folder.path());
    EXPECT_EQ(HistoryFile::HistoryFolder(), folder.historyFolder());
    EXPECT_EQ(HistoryFile(HistoryFile::HistoryFolder()).filePath(), folder.historyFile());
}

class HistoryFileTest : public testing::Test
{
protected:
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
    history().saveResult(QStringLiteral("ACE"), QString(), 0);
    EXPECT_EQ(stored(),
        Bom + "[Ace]\r\nTiempo=\r\nIntentos=0\r\n\r\n[Bob]\r\nTiempo=10:00\r\nIntentos=40\r\n\r\n");
}

TEST_F(HistoryFileTest, SaveOverAFolderReportsTheOpenError)
{
    ASSERT_TRUE(QDir().mkpath(m_folder.historyFile()));
    EXPECT_THROW(
        history().saveResult(QStringLiteral("Ace"), QStringLiteral("03:07"), 12), FileOpenError);
}

TEST_F(HistoryFileTest, SaveWhereNoFolderCanBeMadeNamesThatFolderAndWhy)
{
    TempFolder::write(m_folder.path(QStringLiteral("Brivando")), "a file");
    // A name longer than any folder may have stops root as well.
    const QString tooLong = m_folder.path(QString(NAME_MAX + 1, u'x'));
    struct Case
    {
        QString historyFolder;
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
    ASSERT_EQ(chmod(folder.constData(), S_IRWXU), 0);
    EXPECT_EQ(stored(), before);
}

TEST_F(HistoryFileTest, SaveIntoAFolderThatRefusesNewFilesWritesTheFileInPlace)
{
    history().saveResult(QStringLiteral("Ace"), QStringLiteral("03:07"), 12);
    {
        const RefusingFolder refusing(m_folder.historyFolder());
        history().saveResult(QStringLiteral("Bob"), QStringLiteral("01:00"), 3);
    }
    EXPECT_EQ(stored(),
        Bom
            + "[Ace]\r\nTiempo=03:07\r\nIntentos=12\r\n\r\n[Bob]\r\nTiempo=01:00\r\nIntentos="
              "3\r\n\r\n");
}

TEST_F(HistoryFileTest, EntriesListEveryHeaderWithTheValuesOfTheLastMatch)
{
    ASSERT_TRUE(QDir().mkpath(m_folder.historyFolder()));
    TempFolder::write(m_folder.historyFile(),
        "[Ace]\r\nIntentos=30\r\nTiempo=01:00\r\n[Bob]\r\nIntentos=5\r\n"
        "[ ace ]\r\nTiempo=02:00\r\nIntentos=12\r\n");
    const std::vector<Entry> expected {
        { QStringLiteral("Ace"), QStringLiteral("12"), QStringLiteral("02:00") },
        { QStringLiteral("Bob"), QStringLiteral("5"), QString() },
        { QStringLiteral("ace"), QStringLiteral("12"), QStringLiteral("02:00") },
    };
    EXPECT_EQ(entriesOf(history().readListing()), expected);
}

// Every entry as a lookup in a whole loaded copy finds it.
std::vector<Entry> entriesByLookup(const MemIniFile &copy)
{
    std::vector<Entry> entries;
    for (const QString &name : copy.ReadSections()) {
        entries.push_back({ name, copy.ReadString(name, QStringLiteral("Intentos"), QString()),
            copy.ReadString(name, QStringLiteral("Tiempo"), QString()) });
    }
    return entries;
}

TEST_F(HistoryFileTest, ListingAgreesWithLookupsInAWholeCopyOfALargeFile)
{
    // Larger than the pieces the listing reads at a time, dense with characters of several
    // bytes and with every kind of line and line end, at shifts that make the pieces end in
    // different places.
    constexpr int Entries = 30000;
    constexpr int Shifts = 8;
    const QByteArray odd = "\xC3\xA9\xE5\xB1\xB1\xF0\x9F\x83\x8F";
    for (int shift = 0; shift < Shifts; ++shift) {
        QByteArray bytes = Bom + QByteArray(shift, ' ') + "stray=1\r\n";
        for (int i = 0; i < Entries; ++i) {
            const QByteArray number = QByteArray::number(i);
            switch (i % 4) {
            case 0:
                bytes += "[Name " + odd + number + "]\r\nTiempo=01:02\r\nIntentos=" + number
                    + "\r\n\r\n";
                break;
            case 1:
                bytes += "[ NAME " + odd + QByteArray::number(i - 1) + " ]\nIntentos = 7\n";
                break;
            case 2:
                bytes += "[" + odd + number + "]\rTiempo=x\r; Intentos=9\rIntentos=" + odd + "\r";
                break;
            default:
                bytes += "[Bob " + number + "]\r\nfree text\r\nintentos=5\r\nINTENTOS=6\r\n";
            }
        }
        ASSERT_TRUE(QDir().mkpath(m_folder.historyFolder()));
        TempFolder::write(m_folder.historyFile(), bytes);
        const std::vector<Entry> listed = entriesOf(history().readListing());
        ASSERT_EQ(listed.size(), size_t(Entries)) << "shift " << shift;
        EXPECT_TRUE(listed == entriesByLookup(MemIniFile(m_folder.historyFile())))
            << "shift " << shift;

        TempFolder::write(m_folder.historyFile(), bytes + "[Late]\r\nIntentos=\xFF\r\n");
        EXPECT_TRUE(entriesOf(history().readListing()).empty()) << "invalid UTF-8, shift " << shift;
    }
}

TEST_F(HistoryFileTest, ListingIsWholeWhereverAPieceOfTheFileEnds)
{
    // Entries with characters of two, three and four bytes and every line end, placed so that
    // each of their bytes in turn is the last of the first piece read.
    const QByteArray entries = "[\xC3\xA9\xE5\xB1\xB1\xF0\x9F\x83\x8F]\r\nIntentos=\xF0\x9F\x83\x8F"
                               "5\r\nTiempo=1\n[B]\rIntentos=2\r\n[C]\r\nTiempo=3\r\n";
    const QByteArray lead = "; ";
    const QByteArray lineEnd = "\r\n";
    for (qsizetype last = 0; last < entries.size(); ++last) {
        const qsizetype filler
            = MemIniFile::ReadPieceBytes - last - Bom.size() - lead.size() - lineEnd.size();
        const QByteArray bytes = Bom + lead + QByteArray(filler, 'x') + lineEnd + entries;
        ASSERT_TRUE(QDir().mkpath(m_folder.historyFolder()));
        TempFolder::write(m_folder.historyFile(), bytes);
        const std::vector<Entry> expected {
            { QString::fromUtf8("\xC3\xA9\xE5\xB1\xB1\xF0\x9F\x83\x8F"),
                QString::fromUtf8("\xF0\x9F\x83\x8F"
                                  "5"),
                QStringLiteral("1") },
            { QStringLiteral("B"), QStringLiteral("2"), QString() },
            { QStringLiteral("C"), QString(), QStringLiteral("3") },
        };
        EXPECT_TRUE(entriesOf(history().readListing()) == expected)
            << "byte " << last << " ends the piece";
    }
}

TEST_F(HistoryFileTest, RemoveDeletesTheFileAndKeepsTheFolder)
{
    EXPECT_FALSE(history().remove());
    history().saveResult(QStringLiteral("Ace"), QStringLiteral("03:07"), 12);
    EXPECT_TRUE(history().remove());
    EXPECT_FALSE(QFileInfo::exists(m_folder.historyFile()));
    EXPECT_TRUE(QFileInfo(m_folder.historyFolder()).isDir());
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
    try {
        HistoryRanking::toInteger(text);
        FAIL() << "converted " << GetParam();
    } catch (const ConversionError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("'%1' is not a valid integer value").arg(text));
    }
}

INSTANTIATE_TEST_SUITE_P(Ranking, NotAWholeNumber,
    testing::Values("", "abc", "-", "+", " 5", "5 ", "1.5", "0x10", "1e3", "2147483648",
        "-2147483649", "99999999999999999999", "\xD9\xA1\xD9\xA2"));

} // namespace
