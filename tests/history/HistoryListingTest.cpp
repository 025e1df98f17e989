#include "history/HistoryListing.h"
#include "platform/PlatformErrors.h"

#include "SocketFile.h"
#include "TempFolder.h"

#include <QDir>

#include <gtest/gtest.h>

#include <climits>
#include <exception>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// Every row as "name|failed attempts|time", in listed order.
QStringList rowTexts(const HistoryListing &listing)
{
    QStringList texts;
    for (size_t position = 0; position < listing.size(); ++position) {
        const HistoryListing::Row &row = listing.row(position);
        texts.append(
            QStringList { row.name.toString(), row.intentos.toString(), row.tiempo.toString() }
                .join(u'|'));
    }
    return texts;
}

// The error box's text of a kept failure; empty for none.
QString failureText(const std::exception_ptr &failure)
{
    if (!failure)
        return QString();
    try {
        std::rethrow_exception(failure);
    } catch (const PlatformError &error) {
        return error.message();
    } catch (...) {
        return QStringLiteral("not a platform error");
    }
}

struct ListingCase
{
    const char *name;
    const char *file;
    QStringList rows;
    bool numbered;
    const char *orderFailure;
};

void PrintTo(const ListingCase &listing, std::ostream *out)
{
    *out << listing.name;
}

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

class HistoryListingFailures : public HistoryListingTest
{
};

TEST_F(HistoryListingFailures, WithoutAFileListsNothingAndFailsNothing)
{
    const HistoryListing listing(history());
    EXPECT_EQ(listing.size(), size_t(0));
    EXPECT_TRUE(listing.isNumbered());
    EXPECT_FALSE(listing.loadFailure());
    EXPECT_FALSE(listing.orderFailure());
}

TEST_F(HistoryListingFailures, FileThatCannotBeOpenedListsNothingAndKeepsWhy)
{
    const SocketFile socket(m_folder.historyFile());
    ASSERT_TRUE(socket.isBound());
    const HistoryListing listing(history());
    EXPECT_EQ(listing.size(), size_t(0));
    EXPECT_EQ(failureText(listing.loadFailure()),
        QStringLiteral("Cannot open file \"%1\". No such device or address")
            .arg(m_folder.historyFile()));
    EXPECT_FALSE(listing.orderFailure());
}

TEST_F(HistoryListingFailures, CopiedRowsStillViewTheTextsOnceTheRowTableGoes)
{
    TempFolder::write(m_folder.historyFile(),
        "[Ann]\r\nTiempo=04:00\r\nIntentos=30\r\n[Bob]\r\nTiempo=00:09\r\nIntentos=5\r\n");
    HistoryListing listing(history());
    const std::vector<HistoryListing::Row> rows { listing.row(0), listing.row(1) };
    listing.releaseRows();
    EXPECT_EQ(listing.size(), size_t(0));
    const HistoryListing moved = std::move(listing);
    QStringList texts;
    for (const HistoryListing::Row &row : rows)
        texts.append(
            QStringList { row.name.toString(), row.intentos.toString(), row.tiempo.toString() }
                .join(u'|'));
    EXPECT_EQ(texts, QStringList({ u"Bob|5|00:09"_s, u"Ann|30|04:00"_s }));
}

TEST(HistoryListingCompare, OrdersByFailedAttemptsOnly)
{
    EXPECT_EQ(HistoryListing::LstHistorialCompare(5, 12), -1);
    EXPECT_EQ(HistoryListing::LstHistorialCompare(12, 5), 1);
    EXPECT_EQ(HistoryListing::LstHistorialCompare(7, 7), 0);
    EXPECT_EQ(HistoryListing::LstHistorialCompare(INT_MIN, INT_MAX), -1);
    EXPECT_EQ(HistoryListing::LstHistorialCompare(INT_MAX, INT_MIN), 1);
}

} // namespace
