/*
 * Checks which rows a listing of the history file shows and in what order. The tests write raw
 * bytes to the file and read them back either as a HistoryListing, which ranks the rows and keeps
 * any failure for later, or through HistoryListing::readListing, which gives the entries in file
 * order. For large or unusual files the entries are compared with lookups in a MemIniFile loaded
 * from the same file, so that the two ways of reading must agree. Ranking is also tested on plain
 * numbers, above all for the order among equals.
 */
#include "history/HistoryListing.h"
#include "history/HistoryRanking.h"
#include "platform/IniFileLines.h"
#include "platform/MemIniFile.h"
#include "platform/PlatformErrors.h"

#include "SocketFile.h"
#include "TempFolder.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <exception>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

const QByteArray Bom = QByteArrayLiteral("\xEF\xBB\xBF");

// One listed entry as texts of its own.
struct Entry
{
    QString name;
    QString failedAttempts;
    QString time;

    // Lets whole vectors of entries be compared with a single ==.
    bool operator==(const Entry &other) const = default;
};

// Decodes each row into strings of its own, so that the result stays usable after the listing,
// which the callers pass as a temporary, is gone. The order is that of the listing.
std::vector<Entry> entriesOf(const HistoryListing::Entries &listing)
{
    std::vector<Entry> entries;
    for (size_t position = 0; position < listing.size(); ++position) {
        const HistoryListing::Row row = listing.row(position);
        entries.push_back({ IniFileLines::decoded(row.name),
            IniFileLines::decoded(row.failedAttempts), IniFileLines::decoded(row.elapsedTime) });
    }
    return entries;
}

// Every row as "name|failed attempts|time", in listed order.
QStringList rowTexts(const HistoryListing &listing)
{
    // An empty field keeps its bar, so that a missing time shows as "Bob|5|" and a missing number
    // as "Bob||01:00".
    QStringList texts;
    for (size_t position = 0; position < listing.size(); ++position) {
        const HistoryListing::Row row = listing.row(position);
        texts.append(QStringList { IniFileLines::decoded(row.name),
            IniFileLines::decoded(row.failedAttempts), IniFileLines::decoded(row.elapsedTime) }
                         .join(u'|'));
    }
    return texts;
}

// The error box's text of a kept failure; empty for none.
QString failureText(const std::exception_ptr &failure)
{
    // std::rethrow_exception must not be given a null pointer, so the case without a failure is
    // settled first.
    if (!failure)
        return QString();
    try {
        std::rethrow_exception(failure);
    } catch (const PlatformError &error) {
        return error.message();
    } catch (...) {
        // Turns an exception of another kind into a text that no case expects, so that the
        // comparison fails with a readable reason instead of the exception leaving the test.
        return QStringLiteral("not a platform error");
    }
}

struct ListingCase
{
    const char *name;
    const char *file;
    // In ranked order when numbered is true, otherwise in file order.
    QStringList rows;
    bool numbered;
    // The message of the failure that prevented ranking, or "" when the rows could be ranked.
    const char *orderFailure;
};

void PrintTo(const ListingCase &listing, std::ostream *out)
{
    *out << listing.name;
}

// Ranking goes by value while the stored text is shown: "5" and "05" tie, so Bob stays before Dan,
// and 12 and 30 follow. A single text that is no number cancels the ranking of all rows: beside
// "abc", Ann with 5 stays ahead of Cid with 1.
const ListingCase ListingCases[] = {
    { "fewest failed attempts first, file order among equals",
        "[Ann]\r\nTiempo=04:00\r\nIntentos=30\r\n[Bob]\r\nIntentos=5\r\n"
        "[Cid]\r\nTiempo=02:10\r\nIntentos=12\r\n[Dan]\r\nIntentos=05\r\n",
        { u"Bob|5|"_s, u"Dan|05|"_s, u"Cid|12|02:10"_s, u"Ann|30|04:00"_s }, true, "" },
    { "the whole range of numbers",
        "[A]\r\nIntentos=2147483647\r\n[B]\r\nIntentos=-2147483648\r\n[C]\r\nIntentos=+3\r\n"
        "[D]\r\nIntentos=-5\r\n[E]\r\nIntentos=3\r\n[F]\r\nIntentos=0\r\n",
        { u"B|-2147483648|"_s, u"D|-5|"_s, u"F|0|"_s, u"C|+3|"_s, u"E|3|"_s, u"A|2147483647|"_s },
        true, "" },
    { "a name again in another case lists the later values twice",
        "[Ace]\r\nTiempo=01:00\r\nIntentos=9\r\n[ ACE ]\r\nTiempo=02:00\r\nIntentos=3\r\n",
        { u"Ace|3|02:00"_s, u"ACE|3|02:00"_s }, true, "" },
    { "letters leave file order, unnumbered",
        "[Ann]\r\nIntentos=5\r\n[Bob]\r\nIntentos=abc\r\n[Cid]\r\nIntentos=1\r\n",
        { u"Ann|5|"_s, u"Bob|abc|"_s, u"Cid|1|"_s }, false, "'abc' is not a valid integer value" },
    { "a missing number is no number", "[Ann]\r\nIntentos=5\r\n[Bob]\r\nTiempo=01:00\r\n",
        { u"Ann|5|"_s, u"Bob||01:00"_s }, false, "'' is not a valid integer value" },
    { "a number out of range", "[Ann]\r\nIntentos=5\r\n[Bob]\r\nIntentos=2147483648\r\n",
        { u"Ann|5|"_s, u"Bob|2147483648|"_s }, false, "'2147483648' is not a valid integer value" },
    { "an empty file", "", {}, true, "" },
};

class HistoryListingTest : public testing::TestWithParam<ListingCase>
{
protected:
    // The tests write the file directly and not through saveResult, which would have created the
    // folder.
    void SetUp() override { ASSERT_TRUE(QDir().mkpath(m_folder.historyFolder())); }
    HistoryFile history() const { return HistoryFile(m_folder.historyFolder()); }

    TempFolder m_folder;
};

TEST_P(HistoryListingTest, ListsOrdersAndNumbersTheFile)
{
    TempFolder::write(m_folder.historyFile(), GetParam().file);
    const HistoryListing listing(history());
    EXPECT_EQ(rowTexts(listing), GetParam().rows);
    EXPECT_EQ(listing.isNumbered(), GetParam().numbered);
    EXPECT_EQ(failureText(listing.orderFailure()), QString::fromUtf8(GetParam().orderFailure));
    EXPECT_FALSE(listing.loadFailure());
}

INSTANTIATE_TEST_SUITE_P(Files, HistoryListingTest, testing::ValuesIn(ListingCases));

// Derives from a parameterized fixture only for its folder and helpers. Its tests are TEST_F and
// have no parameter, so they must not call GetParam.
class HistoryListingFailures : public HistoryListingTest
{
};

TEST_F(HistoryListingFailures, WithoutAFileListsNothingAndFailsNothing)
{
    // A file that does not exist is an empty history, not a failure, and the empty listing still
    // counts as numbered.
    const HistoryListing listing(history());
    EXPECT_EQ(listing.size(), size_t(0));
    EXPECT_TRUE(listing.isNumbered());
    EXPECT_FALSE(listing.loadFailure());
    EXPECT_FALSE(listing.orderFailure());
}

TEST_F(HistoryListingFailures, FileThatCannotBeOpenedListsNothingAndKeepsWhy)
{
    // A socket has a name in the folder but cannot be opened as a file, whatever its permissions
    // are, so this also fails for root.
    const SocketFile socket(m_folder.historyFile());
    ASSERT_TRUE(socket.isBound());
    const HistoryListing listing(history());
    EXPECT_EQ(listing.size(), size_t(0));
    EXPECT_EQ(failureText(listing.loadFailure()),
        QStringLiteral("Cannot open file \"%1\". No such device or address")
            .arg(m_folder.historyFile()));
    EXPECT_FALSE(listing.orderFailure());
}

TEST_F(HistoryListingFailures, RemovingARowMovesUpTheRowsAfterIt)
{
    TempFolder::write(m_folder.historyFile(),
        "[Ann]\r\nIntentos=30\r\n[Bob]\r\nIntentos=5\r\n[Cid]\r\nIntentos=12\r\n");
    HistoryListing listing(history());
    // Positions count in ranked order, here Bob 5, Cid 12, Ann 30, so 1 takes out Cid although
    // that section is the third in the file. Ann then moves up to position 1.
    listing.removeRow(1);
    EXPECT_EQ(rowTexts(listing), QStringList({ u"Bob|5|"_s, u"Ann|30|"_s }));
    listing.removeRow(0);
    // The rows must stay readable after a move, also when some have been removed before it.
    const HistoryListing moved = std::move(listing);
    EXPECT_EQ(rowTexts(moved), QStringList({ u"Ann|30|"_s }));
}

class HistoryListingReading : public HistoryListingTest
{
};

TEST_F(HistoryListingReading, EntriesListEveryHeaderWithTheValuesOfTheLastMatch)
{
    ASSERT_TRUE(QDir().mkpath(m_folder.historyFolder()));
    TempFolder::write(m_folder.historyFile(),
        "[Ace]\r\nIntentos=30\r\nTiempo=01:00\r\n[Bob]\r\nIntentos=5\r\n"
        "[ ace ]\r\nTiempo=02:00\r\nIntentos=12\r\n");
    // In file order, as readListing does not rank. Both spellings of the name show 12 and 02:00
    // from the last section, whose header loses its spaces, while Bob's missing time reads as
    // empty.
    const std::vector<Entry> expected {
        { QStringLiteral("Ace"), QStringLiteral("12"), QStringLiteral("02:00") },
        { QStringLiteral("Bob"), QStringLiteral("5"), QString() },
        { QStringLiteral("ace"), QStringLiteral("12"), QStringLiteral("02:00") },
    };
    EXPECT_EQ(entriesOf(HistoryListing::readListing(history())), expected);
}

// Every entry as a lookup in a whole loaded copy finds it.
std::vector<Entry> entriesByLookup(const MemIniFile &copy)
{
    // The yardstick for readListing: section names come from the loaded copy and each value is
    // then looked up by name, so headers that differ only in case get the same values. A missing
    // key gives the empty default, just as a listed row shows it.
    std::vector<Entry> entries;
    for (const QString &name : copy.readSections()) {
        entries.push_back({ name, copy.readString(name, QStringLiteral("Intentos"), QString()),
            copy.readString(name, QStringLiteral("Tiempo"), QString()) });
    }
    return entries;
}

TEST_F(HistoryListingReading, KeysAndTextsBeyondAsciiReadAsLookupsFindThem)
{
    // "ı" and "ſ" have an upper case in ASCII and "İ" has not; a mark inside the file, a
    // replacement character and noncharacters are text like any other.
    ASSERT_TRUE(QDir().mkpath(m_folder.historyFolder()));
    // The literal is cut after some escapes because a hexadecimal escape takes in every hex digit
    // that follows: written in one piece, the "1" after \xBD or the "E" after \xB0 would become
    // part of the escape.
    TempFolder::write(m_folder.historyFile(),
        "[\xEF\xBB\xBF\xC4\xB1]\r\n\xC4\xB1ntentos=\xEF\xBF\xBD"
        "1\r\nT\xC4\xB0"
        "EMPO=9\r\n"
        "T\xC4\xB1"
        "empo=\xEF\xBB\xBF"
        "02:00\r\n[B\xEF\xBF\xBE]\r\nINTENTO\xC5\xBF=7\r\n"
        "Intentos\xEF\xBF\xBF=8\r\n");
    const std::vector<Entry> listed = entriesOf(HistoryListing::readListing(history()));
    const std::vector<Entry> expected = entriesByLookup(MemIniFile(m_folder.historyFile()));
    EXPECT_EQ(listed, expected);
    ASSERT_EQ(listed.size(), size_t(2));
    // Only at the start of the file is the mark dropped; at the start of a value it stays part of
    // the text.
    EXPECT_EQ(listed[0].time, QChar(QChar::ByteOrderMark) + QStringLiteral("02:00"));
    // The key that ends in "ſ" matches Intentos through its upper case and supplies the 7. The key
    // with a noncharacter behind it is a different key, so its 8 is not used.
    EXPECT_EQ(listed[1].failedAttempts, QStringLiteral("7"));
}

TEST_F(HistoryListingReading, ListingAgreesWithLookupsInAWholeCopyOfALargeFile)
{
    // Larger than the pieces the listing reads at a time, dense with characters of several
    // bytes and with every kind of line and line end, at shifts that make the pieces end in
    // different places.
    constexpr int Entries = 30000;
    constexpr int Shifts = 8;
    const QByteArray odd = "\xC3\xA9\xE5\xB1\xB1\xF0\x9F\x83\x8F";
    for (int shift = 0; shift < Shifts; ++shift) {
        // Each round puts one more space ahead, which moves everything after it by a byte. The
        // "stray" line comes before any header and so must not add an entry.
        QByteArray bytes = Bom + QByteArray(shift, ' ') + "stray=1\r\n";
        for (int i = 0; i < Entries; ++i) {
            const QByteArray number = QByteArray::number(i);
            switch (i % 4) {
            case 0:
                bytes += "[Name " + odd + number + "]\r\nTiempo=01:02\r\nIntentos=" + number
                    + "\r\n\r\n";
                break;
            // A namesake of the section just before it, in another case and with spaces inside the
            // brackets. Both headers must list its 7: for i = 1 the entry "Name" with number 0
            // shows 7, not its own 0.
            case 1:
                bytes += "[ NAME " + odd + QByteArray::number(i - 1) + " ]\nIntentos = 7\n";
                break;
            // Here lines end in a lone carriage return, and the value is no number. That does no
            // harm, as readListing returns the text as it stands and ranks nothing.
            case 2:
                bytes += "[" + odd + number + "]\rTiempo=x\r; Intentos=9\rIntentos=" + odd + "\r";
                break;
            // A line without "=" and the same key twice in different case; which of the two values
            // counts is settled by the comparison with the lookups.
            default:
                bytes += "[Bob " + number + "]\r\nfree text\r\nintentos=5\r\nINTENTOS=6\r\n";
            }
        }
        ASSERT_TRUE(QDir().mkpath(m_folder.historyFolder()));
        TempFolder::write(m_folder.historyFile(), bytes);
        const std::vector<Entry> listed = entriesOf(HistoryListing::readListing(history()));
        ASSERT_EQ(listed.size(), size_t(Entries)) << "shift " << shift;
        // Compared with == inside EXPECT_TRUE so that a mismatch reports the shift and not the
        // contents of the entries.
        EXPECT_TRUE(listed == entriesByLookup(MemIniFile(m_folder.historyFile())))
            << "shift " << shift;

        // The byte FF never occurs in UTF-8. It stands in the very last section, so the 30000 good
        // entries read before it must be discarded too.
        TempFolder::write(m_folder.historyFile(), bytes + "[Late]\r\nIntentos=\xFF\r\n");
        EXPECT_TRUE(entriesOf(HistoryListing::readListing(history())).empty())
            << "invalid UTF-8, shift " << shift;
    }
}

TEST_F(HistoryListingReading, TextsOfAnyLengthAndSectionsWithoutValuesAgreeWithLookups)
{
    // Lengths on both sides of where a record needs another byte to tell them, and many
    // sections shorter than any the program writes.
    QByteArray bytes;
    // 127 and 16383 are the largest numbers that fit in 7 and 14 bits, each followed here by the
    // next one up. Only the two values have exactly these lengths; the name adds "N" and the
    // digits, which makes 131 characters for 127 and keeps the names apart even for length 0.
    for (const qsizetype length : { 0, 1, 127, 128, 16383, 16384, 70000 }) {
        const QByteArray text(length, 'x');
        bytes += "[N" + QByteArray::number(length) + text + "]\r\nIntentos=" + text
            + "\r\nTiempo=" + text + "\r\n";
    }
    for (int i = 0; i < 5000; ++i)
        bytes += "[" + QByteArray::number(i) + "]\n";
    // The file ends without a line end, and this last value must be read all the same.
    bytes += "[Last]\nIntentos=1";
    ASSERT_TRUE(QDir().mkpath(m_folder.historyFolder()));
    TempFolder::write(m_folder.historyFile(), bytes);
    const std::vector<Entry> listed = entriesOf(HistoryListing::readListing(history()));
    ASSERT_EQ(listed.size(), size_t(7 + 5000 + 1));
    EXPECT_TRUE(listed == entriesByLookup(MemIniFile(m_folder.historyFile())));
    // Position 6 belongs to the last of the seven lengths.
    EXPECT_EQ(listed[6].failedAttempts.size(), 70000);
    EXPECT_EQ(listed.back().failedAttempts, QStringLiteral("1"));
}

TEST_F(HistoryListingReading, NamesakesAreFoundAsLookupsFindThem)
{
    // Among many names: "ı" is "I" in upper case, while "ß" has no upper case of one letter,
    // so "straße" and "STRASSE" are two names. Then the same with a namesake in ASCII as well.
    QByteArray bytes;
    // These fill positions 0 to 2999, so the four sections added after the loop are found at 3000
    // to 3003.
    for (int i = 0; i < 3000; ++i)
        bytes += "[Player " + QByteArray::number(i) + "]\r\nIntentos=" + QByteArray::number(i)
            + "\r\n";
    bytes += "[\xC4\xB1van]\r\nIntentos=9\r\nTiempo=01:00\r\n"
             "[stra\xC3\x9F"
             "e]\r\nIntentos=8\r\n"
             "[IVAN]\r\nIntentos=2\r\nTiempo=02:00\r\n"
             "[STRASSE]\r\nIntentos=7\r\n";
    ASSERT_TRUE(QDir().mkpath(m_folder.historyFolder()));
    // The second round adds a namesake of "Player 17" at the end of the file, so that position 17
    // changes from 17 to 70 while the other expectations hold as before.
    for (const QByteArray &more : { QByteArray(), QByteArray("[PLAYER 17]\r\nIntentos=70\r\n") }) {
        TempFolder::write(m_folder.historyFile(), bytes + more);
        const std::vector<Entry> listed = entriesOf(HistoryListing::readListing(history()));
        EXPECT_TRUE(listed == entriesByLookup(MemIniFile(m_folder.historyFile())));
        ASSERT_EQ(listed.size(), size_t(3004 + (more.isEmpty() ? 0 : 1)));
        EXPECT_EQ(listed[17].failedAttempts, more.isEmpty() ? u"17"_s : u"70"_s);
        // "ıvan" takes both values from the later "IVAN", whereas "straße" at 3001 keeps its own 8
        // although "STRASSE" follows.
        EXPECT_EQ(listed[3000].failedAttempts, QStringLiteral("2"));
        EXPECT_EQ(listed[3000].time, QStringLiteral("02:00"));
        EXPECT_EQ(listed[3001].failedAttempts, QStringLiteral("8"));

        // Ordered by the namesake's number: "ıvan" was stored with 9.
        const HistoryListing listing(history());
        // Players 0 and 1 rank first and are skipped. The next three rows all count 2 and so stay
        // in file order; ranked by its own 9, "ıvan" would come after "straße" with 8.
        EXPECT_EQ(rowTexts(listing).sliced(2, 3),
            QStringList({ u"Player 2|2|"_s, u"\u0131van|2|02:00"_s, u"IVAN|2|02:00"_s }));
    }
}

TEST_F(HistoryListingReading, ListingIsWholeWhereverAPieceOfTheFileEnds)
{
    // Entries with characters of two, three and four bytes and every line end, placed so that
    // each of their bytes in turn is the last of the first piece read.
    const QByteArray entries = "[\xC3\xA9\xE5\xB1\xB1\xF0\x9F\x83\x8F]\r\nIntentos=\xF0\x9F\x83\x8F"
                               "5\r\nTiempo=1\n[B]\rIntentos=2\r\n[C]\r\nTiempo=3\r\n";
    // Starts a comment line that takes in all the filler, so that the padding adds neither a
    // section nor a value.
    const QByteArray lead = "; ";
    const QByteArray lineEnd = "\r\n";
    for (qsizetype last = 0; last < entries.size(); ++last) {
        // Makes everything ahead of the entries PieceBytes - last bytes long. With last = 0 the
        // entries start exactly PieceBytes into the file, with last = 5 five bytes earlier, so
        // each round moves the border one byte further into them.
        const qsizetype filler
            = IniFileLines::PieceBytes - last - Bom.size() - lead.size() - lineEnd.size();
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
        EXPECT_TRUE(entriesOf(HistoryListing::readListing(history())) == expected)
            << "byte " << last << " ends the piece";
    }
}

// Rows of two failed-attempt values, alternating, and the order they must be ranked in: the
// even positions first, then the odd ones, each in file order.
struct TiedRowsCase
{
    const char *name;
    // Given to the even positions; it has to be less than the value in more, or the expected order
    // would be wrong.
    std::int32_t fewer;
    std::int32_t more;
    int rows;
};

void PrintTo(const TiedRowsCase &tied, std::ostream *out)
{
    *out << tied.name;
}

// Past 16 rows a sort that is not stable leaves insertion sort and scatters equal rows; values
// a million apart are ranked by sorting, values close together by counting.
const TiedRowsCase TiedRowsCases[] = {
    { "values close together", 3, 4, 40 },
    { "values a million apart", 0, 1000000, 40 },
    { "the extremes of 32 bits", INT_MIN, INT_MAX, 40 },
    { "many rows of values far apart", -7, 2000000, 1000 },
};

class HistoryRankingTies : public testing::TestWithParam<TiedRowsCase>
{
};

TEST_P(HistoryRankingTies, EqualRowsKeepTheirFileOrder)
{
    const TiedRowsCase &tied = GetParam();
    std::vector<std::int32_t> failedAttempts;
    std::vector<std::uint32_t> expected;
    std::vector<std::uint32_t> odd;
    // With four rows the values would be fewer, more, fewer, more and the expected order 0, 2, 1,
    // 3.
    for (int position = 0; position < tied.rows; ++position) {
        failedAttempts.push_back(position % 2 == 0 ? tied.fewer : tied.more);
        (position % 2 == 0 ? expected : odd).push_back(std::uint32_t(position));
    }
    expected.insert(expected.end(), odd.begin(), odd.end());
    // The result holds file positions in ranked order, not the rank of each position.
    EXPECT_EQ(HistoryRanking::rankedOrder(failedAttempts), expected);
}

INSTANTIATE_TEST_SUITE_P(Rows, HistoryRankingTies, testing::ValuesIn(TiedRowsCases));

TEST_F(HistoryListingReading, TiesPastSixteenRowsAreListedInFileOrder)
{
    // The same through the listing of a file: 20 players with 1 failed attempt among 20 with a
    // million.
    QByteArray bytes;
    // Collects the players with 1 attempt, P0, P2 up to P38; those with a million, P1 to P39, are
    // gathered apart and appended for the comparison.
    QStringList expected;
    QStringList more;
    for (int player = 0; player < 40; ++player) {
        const QByteArray attempts = player % 2 == 0 ? "1" : "1000000";
        bytes += "[P" + QByteArray::number(player) + "]\r\nIntentos=" + attempts + "\r\n";
        (player % 2 == 0 ? expected : more)
            .append(u"P%1|%2|"_s.arg(player).arg(QString::fromLatin1(attempts)));
    }
    ASSERT_TRUE(QDir().mkpath(m_folder.historyFolder()));
    TempFolder::write(m_folder.historyFile(), bytes);
    EXPECT_EQ(rowTexts(HistoryListing(history())).join(u' ').toStdString(),
        (expected + more).join(u' ').toStdString());
}

TEST(HistoryRanking, ComparesByFailedAttemptsOnly)
{
    EXPECT_EQ(HistoryRanking::compareFailedAttempts(5, 12), -1);
    EXPECT_EQ(HistoryRanking::compareFailedAttempts(12, 5), 1);
    EXPECT_EQ(HistoryRanking::compareFailedAttempts(7, 7), 0);
    // The two extremes lie further apart than 32 bits can tell: a comparison by subtraction would
    // wrap around to 1 here and put the lowest value last.
    EXPECT_EQ(HistoryRanking::compareFailedAttempts(INT_MIN, INT_MAX), -1);
    EXPECT_EQ(HistoryRanking::compareFailedAttempts(INT_MAX, INT_MIN), 1);
}

} // namespace
