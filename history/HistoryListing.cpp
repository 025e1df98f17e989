#include "HistoryListing.h"

#include "history/HistoryRanking.h"
#include "platform/MemIniFile.h"

#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <limits>
#include <numeric>
#include <stdexcept>

namespace {

const QString Tiempo = QString::fromLatin1(HistoryFile::KeyTiempo);
const QString Intentos = QString::fromLatin1(HistoryFile::KeyIntentos);

// Failed attempts that span at most this many values more than there are rows are ordered by
// counting them; wider ones are sorted.
constexpr std::int64_t CountedValues = 1 << 16;

// One row to order: its failed attempts, converted once, and its place in the file.
struct RankKey
{
    std::int32_t failedAttempts;
    std::uint32_t position;
};

} // namespace

namespace {

// Blocks of this many characters hold the listed texts.
constexpr qsizetype ShownTextBlock = 1 << 20;
// The shortest entry the program writes, a one-letter name with both values; a file of many
// entries has at most about its size over this many of them.
constexpr qint64 ShortestEntryBytes = 33;

// The texts a listing shows, kept in blocks that never move, so that views of them stay valid
// while more are added.
class ShownTexts
{
public:
    QStringView keep(QStringView text)
    {
        if (text.isNull())
            return {};
        if (m_blocks.empty() || m_blocks.back().capacity() - m_blocks.back().size() < text.size()) {
            m_blocks.emplace_back();
            m_blocks.back().reserve(std::max(ShownTextBlock, text.size()));
        }
        QString &block = m_blocks.back();
        const qsizetype start = block.size();
        block.append(text);
        return QStringView(block.constData() + start, text.size());
    }
    std::vector<QString> take() { return std::move(m_blocks); }

private:
    std::vector<QString> m_blocks;
};

// A name as the lookups find it, letter case ignored.
struct NameKey
{
    QStringView name;
    bool operator==(const NameKey &other) const
    {
        return MemIniFile::sameIgnoringCase(name, other.name);
    }
};

size_t qHash(const NameKey &key, size_t seed) noexcept
{
    return MemIniFile::caseBlindHash(key.name) ^ seed;
}

bool namesAreUnique(const std::vector<HistoryListing::Row> &rows)
{
    // Distinct hashes prove distinct names; sorting them costs far less than an index.
    std::vector<size_t> hashes;
    hashes.reserve(rows.size());
    for (const HistoryListing::Row &row : rows)
        hashes.push_back(MemIniFile::caseBlindHash(row.name));
    std::sort(hashes.begin(), hashes.end());
    if (std::adjacent_find(hashes.begin(), hashes.end()) == hashes.end())
        return true;
    QSet<NameKey> names;
    for (const HistoryListing::Row &row : rows)
        names.insert(NameKey { row.name });
    return names.size() == qsizetype(rows.size());
}

// A name that appears again lists the values of its last section each time, as a lookup of
// that name finds the last.
void useValuesOfLastNamesakes(std::vector<HistoryListing::Row> &rows)
{
    if (namesAreUnique(rows))
        return;
    QHash<NameKey, size_t> last;
    for (size_t row = 0; row < rows.size(); ++row)
        last.insert(NameKey { rows[row].name }, row);
    for (HistoryListing::Row &row : rows) {
        const HistoryListing::Row &namesake = rows[last.value(NameKey { row.name })];
        row.intentos = namesake.intentos;
        row.tiempo = namesake.tiempo;
    }
}

} // namespace

HistoryListing::Entries HistoryListing::readListing(const HistoryFile &history)
{
    // The file is read line by line, keeping only the texts the rows show: a large history
    // costs little more than those.
    Entries listing;
    listing.rows.reserve(size_t(QFileInfo(history.filePath()).size() / ShortestEntryBytes));
    ShownTexts texts;
    const bool readable = MemIniFile::readLines(
        history.filePath(),
        [&](QStringView name) {
            listing.rows.push_back(Row { texts.keep(name), {}, {} });
        },
        [&](const MemIniFile::Line &line) {
            // The last matching line of a section wins.
            Row &row = listing.rows.back();
            if (MemIniFile::sameIgnoringCase(line.key, Intentos))
                row.intentos = texts.keep(line.value);
            else if (MemIniFile::sameIgnoringCase(line.key, Tiempo))
                row.tiempo = texts.keep(line.value);
        });
    if (!readable)
        return {};
    listing.texts = texts.take();
    useValuesOfLastNamesakes(listing.rows);
    return listing;
}

HistoryListing::HistoryListing(const HistoryFile &history)
{
    if (!history.exists())
        return;
    try {
        m_entries = readListing(history);
        try {
            m_order = rankedOrder(m_entries.rows);
        } catch (...) {
            m_orderFailure = std::current_exception();
            m_order.resize(m_entries.rows.size());
            std::iota(m_order.begin(), m_order.end(), std::uint32_t(0));
        }
    } catch (...) {
        m_loadFailure = std::current_exception();
        m_entries = {};
        m_order = {};
    }
}

void HistoryListing::removeRow(size_t position)
{
    m_order.erase(m_order.begin() + std::ptrdiff_t(position));
}

int HistoryListing::LstHistorialCompare(std::int32_t failedAttempts1, std::int32_t failedAttempts2)
{
    if (failedAttempts1 < failedAttempts2)
        return -1;
    return failedAttempts1 > failedAttempts2 ? 1 : 0;
}

std::vector<std::uint32_t> HistoryListing::rankedOrder(const std::vector<Row> &rows)
{
    // Each text is converted once, up front, so a bad one throws before anything is ordered.
    if (rows.size() > std::numeric_limits<std::uint32_t>::max())
        throw std::length_error("too many entries to order");
    std::vector<std::int32_t> failedAttempts;
    failedAttempts.reserve(rows.size());
    for (const Row &row : rows)
        failedAttempts.push_back(HistoryRanking::toInteger(row.intentos));
    if (failedAttempts.empty())
        return {};
    const auto [lowest, highest]
        = std::minmax_element(failedAttempts.begin(), failedAttempts.end());
    const std::int64_t values = std::int64_t(*highest) - *lowest + 1;
    if (values > std::int64_t(rows.size()) + CountedValues)
        return sortedOrder(failedAttempts);

    // Failed attempts span few values, so counting them orders the rows in one pass: each row
    // goes after all rows with fewer, and after the earlier rows with as many.
    std::vector<std::uint32_t> firstOfValue(size_t(values) + 1, 0);
    for (const std::int32_t attempts : failedAttempts)
        ++firstOfValue[size_t(std::int64_t(attempts) - *lowest + 1)];
    std::partial_sum(firstOfValue.begin(), firstOfValue.end(), firstOfValue.begin());
    std::vector<std::uint32_t> order(rows.size());
    for (size_t position = 0; position < rows.size(); ++position)
        order[firstOfValue[size_t(std::int64_t(failedAttempts[position]) - *lowest)]++]
            = std::uint32_t(position);
    return order;
}

std::vector<std::uint32_t> HistoryListing::sortedOrder(
    const std::vector<std::int32_t> &failedAttempts)
{
    // A stable sort keeps file order among equal numbers.
    std::vector<RankKey> keys(failedAttempts.size());
    for (size_t position = 0; position < failedAttempts.size(); ++position)
        keys[position] = { failedAttempts[position], std::uint32_t(position) };
    std::stable_sort(keys.begin(), keys.end(), [](const RankKey &a, const RankKey &b) {
        return LstHistorialCompare(a.failedAttempts, b.failedAttempts) < 0;
    });
    std::vector<std::uint32_t> order;
    order.reserve(keys.size());
    for (const RankKey &key : keys)
        order.push_back(key.position);
    return order;
}
