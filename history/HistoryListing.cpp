#include "HistoryListing.h"

#include "history/HistoryRanking.h"
#include "platform/CaseBlindText.h"
#include "platform/MemIniFile.h"

#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QVarLengthArray>

#include <algorithm>
#include <limits>
#include <numeric>
#include <stdexcept>

namespace {

// The keys in upper case, as read keys are compared.
const QByteArray UpperTiempo = QByteArray(HistoryFile::KeyTiempo).toUpper();
const QByteArray UpperIntentos = QByteArray(HistoryFile::KeyIntentos).toUpper();
constexpr char CaseBit = 'a' - 'A';
constexpr unsigned char FirstNonAscii = 0x80;

// Failed attempts that span at most this many values more than there are rows are ordered by
// counting them; wider ones are sorted.
constexpr std::int64_t CountedValues = 1 << 16;

// One row to order: its failed attempts, converted once, and its place in the file.
struct RankKey
{
    std::int32_t failedAttempts;
    std::uint32_t position;
};

// The shortest entry the program writes, a one-letter name with both values; a file of many
// entries has at most about its size over this many of them.
constexpr qint64 ShortestEntryBytes = 33;
// Keys of this many UTF-8 bytes are decoded without an allocation.
constexpr qsizetype KeyLength = 32;

// A name as the lookups find it, letter case ignored.
struct NameKey
{
    QStringView name;
    bool operator==(const NameKey &other) const { return CaseBlindText::equal(name, other.name); }
};

size_t qHash(const NameKey &key, size_t seed) noexcept
{
    return CaseBlindText::hash(key.name) ^ seed;
}

bool isAscii(QUtf8StringView text)
{
    return std::all_of(text.begin(), text.end(),
        [](char byte) { return static_cast<unsigned char>(byte) < FirstNonAscii; });
}

// Whether a key read from the file is the wanted one, by the lookup rules; wanted is ASCII in
// upper case. Equal texts have as many UTF-16 units, and a character beyond ASCII takes fewer
// units than bytes: a key of as many bytes as wanted matches only as ASCII, one of fewer never,
// and only one of more bytes, with characters beyond ASCII, is decoded to be compared (some
// letters beyond ASCII have an upper case within it).
bool isKey(QUtf8StringView key, const QByteArray &wanted)
{
    if (key.size() < wanted.size())
        return false;
    if (key.size() > wanted.size()) {
        if (isAscii(key))
            return false;
        QVarLengthArray<QChar, KeyLength> decoded(key.size());
        const QChar *end = MemIniFile::decode(key, decoded.data());
        return CaseBlindText::equal(QStringView(decoded.data(), end), QString::fromLatin1(wanted));
    }
    for (qsizetype position = 0; position < key.size(); ++position) {
        const char byte = key[position];
        const char upper = (byte >= 'a' && byte <= 'z') ? char(byte - CaseBit) : byte;
        if (upper != wanted[position])
            return false;
    }
    return true;
}

} // namespace

HistoryListing::Row HistoryListing::Entries::row(size_t position) const
{
    const StoredRow &row = m_rows[position];
    return Row { view(row.name), view(row.intentos), view(row.tiempo) };
}

void HistoryListing::Entries::addSection(QUtf8StringView name)
{
    m_rows.push_back(StoredRow { keep(name), {}, {} });
}

void HistoryListing::Entries::reserveFor(qint64 fileBytes)
{
    m_rows.reserve(size_t(fileBytes / ShortestEntryBytes));
    m_text.reserve(size_t(std::min<qint64>(fileBytes, std::numeric_limits<std::uint32_t>::max())));
}

HistoryListing::Entries::Span HistoryListing::Entries::keep(QUtf8StringView text)
{
    // A text never has more UTF-16 units than UTF-8 bytes.
    if (std::uint64_t(m_text.size()) + std::uint64_t(text.size())
        > std::numeric_limits<std::uint32_t>::max())
        throw std::length_error("too much text to list");
    const size_t start = m_text.size();
    m_text.resize(start + size_t(text.size()));
    const QChar *end = MemIniFile::decode(text, reinterpret_cast<QChar *>(m_text.data() + start));
    m_text.resize(size_t(reinterpret_cast<const char16_t *>(end) - m_text.data()));
    return Span { std::uint32_t(start), std::uint32_t(m_text.size() - start) };
}

bool HistoryListing::Entries::namesAreUnique() const
{
    // Distinct hashes prove distinct names; sorting them costs far less than an index.
    std::vector<size_t> hashes;
    hashes.reserve(m_rows.size());
    for (const StoredRow &row : m_rows)
        hashes.push_back(CaseBlindText::hash(view(row.name)));
    std::sort(hashes.begin(), hashes.end());
    if (std::adjacent_find(hashes.begin(), hashes.end()) == hashes.end())
        return true;
    QSet<NameKey> names;
    for (const StoredRow &row : m_rows)
        names.insert(NameKey { view(row.name) });
    return names.size() == qsizetype(m_rows.size());
}

void HistoryListing::Entries::useValuesOfLastNamesakes()
{
    if (namesAreUnique())
        return;
    QHash<NameKey, size_t> last;
    for (size_t row = 0; row < m_rows.size(); ++row)
        last.insert(NameKey { view(m_rows[row].name) }, row);
    for (StoredRow &row : m_rows) {
        const StoredRow &namesake = m_rows[last.value(NameKey { view(row.name) })];
        row.intentos = namesake.intentos;
        row.tiempo = namesake.tiempo;
    }
}

HistoryListing::Entries HistoryListing::readListing(const HistoryFile &history)
{
    // The file is read line by line, keeping only the texts the rows show: a large history
    // costs little more than those.
    Entries listing;
    listing.reserveFor(QFileInfo(history.filePath()).size());
    const bool readable = MemIniFile::readLines(
        history.filePath(), [&](QUtf8StringView name) { listing.addSection(name); },
        [&](const MemIniFile::Line &line) {
            // The last matching line of a section wins.
            if (isKey(line.key, UpperIntentos))
                listing.setIntentos(line.value);
            else if (isKey(line.key, UpperTiempo))
                listing.setTiempo(line.value);
        });
    if (!readable)
        return {};
    listing.useValuesOfLastNamesakes();
    return listing;
}

HistoryListing::HistoryListing(const HistoryFile &history)
{
    if (!history.exists())
        return;
    try {
        m_entries = readListing(history);
        try {
            m_order = rankedOrder(m_entries);
        } catch (...) {
            m_orderFailure = std::current_exception();
            m_order.resize(m_entries.size());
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

std::vector<std::uint32_t> HistoryListing::rankedOrder(const Entries &entries)
{
    // Each text is converted once, up front, so a bad one throws before anything is ordered.
    if (entries.size() > std::numeric_limits<std::uint32_t>::max())
        throw std::length_error("too many entries to order");
    std::vector<std::int32_t> failedAttempts;
    failedAttempts.reserve(entries.size());
    for (size_t position = 0; position < entries.size(); ++position)
        failedAttempts.push_back(HistoryRanking::toInteger(entries.row(position).intentos));
    if (failedAttempts.empty())
        return {};
    const auto [lowest, highest]
        = std::minmax_element(failedAttempts.begin(), failedAttempts.end());
    const std::int64_t values = std::int64_t(*highest) - *lowest + 1;
    if (values > std::int64_t(entries.size()) + CountedValues)
        return sortedOrder(failedAttempts);

    // Failed attempts span few values, so counting them orders the rows in one pass: each row
    // goes after all rows with fewer, and after the earlier rows with as many.
    std::vector<std::uint32_t> firstOfValue(size_t(values) + 1, 0);
    for (const std::int32_t attempts : failedAttempts)
        ++firstOfValue[size_t(std::int64_t(attempts) - *lowest + 1)];
    std::partial_sum(firstOfValue.begin(), firstOfValue.end(), firstOfValue.begin());
    std::vector<std::uint32_t> order(entries.size());
    for (size_t position = 0; position < entries.size(); ++position)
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
