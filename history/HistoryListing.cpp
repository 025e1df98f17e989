#include "HistoryListing.h"

#include "history/HistoryRanking.h"
#include "platform/CaseBlindText.h"
#include "platform/IniFileLines.h"
#include "platform/PlatformErrors.h"

#include <QHash>
#include <QVarLengthArray>

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>
#include <limits>
#include <numeric>
#include <stdexcept>

namespace {

// A key the listing keeps, in upper case as read keys are compared, and its letters as one
// word: a key of as many bytes matches when its bytes, with the case bit dropped, are those.
struct WantedKey
{
    explicit WantedKey(const char *key)
        : upper(QByteArray(key).toUpper())
    {
        for (qsizetype at = upper.size() - 1; at >= 0; --at)
            word = word << CHAR_BIT | static_cast<unsigned char>(upper[at]);
    }
    QByteArray upper;
    std::uint64_t word = 0;
};
const WantedKey UpperTiempo(HistoryFile::KeyTiempo);
const WantedKey UpperIntentos(HistoryFile::KeyIntentos);
static_assert(sizeof(HistoryFile::KeyIntentos) - 1 <= sizeof(std::uint64_t));
static_assert(sizeof(HistoryFile::KeyTiempo) - 1 <= sizeof(std::uint64_t));
constexpr std::uint64_t CaseBits = 0x2020202020202020ULL;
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
constexpr qsizetype ShortKey = 32;
// A text's length before it in a record: seven bits to a byte, the high bit set on all but the
// last.
constexpr unsigned LengthBits = 7;
constexpr unsigned char MoreLength = 0x80;
// Slots of the table that finds the names whose hashes may be met twice, per name.
constexpr size_t SlotsPerName = 16;
constexpr size_t FewestSlots = 64;
constexpr size_t WordBits = 64;

bool isAscii(QByteArrayView text)
{
    return std::all_of(text.begin(), text.end(),
        [](char byte) { return static_cast<unsigned char>(byte) < FirstNonAscii; });
}

// A hash of ASCII text in upper case, eight bytes at a time.
std::uint64_t upperAsciiHash(QByteArrayView ascii)
{
    constexpr std::uint64_t Ones = 0x0101010101010101ULL;
    constexpr std::uint64_t HighBits = Ones * FirstNonAscii;
    constexpr std::uint64_t Multiplier = 0x9E3779B97F4A7C15ULL;
    constexpr int MixShift = 29;
    std::uint64_t hash = std::uint64_t(ascii.size()) * Multiplier;
    for (qsizetype at = 0; at < ascii.size(); at += qsizetype(sizeof(std::uint64_t))) {
        std::uint64_t word = 0;
        std::memcpy(&word, ascii.data() + at,
            size_t(std::min<qsizetype>(qsizetype(sizeof word), ascii.size() - at)));
        // Bytes from "a" to "z" lose the case bit; no byte is above 0x7F, so no sum carries
        // into the next byte.
        const std::uint64_t fromA = word + Ones * (FirstNonAscii - 'a');
        const std::uint64_t pastZ = word + Ones * (FirstNonAscii - 'z' - 1);
        word -= ((fromA & ~pastZ) & HighBits) >> 2;
        hash = (hash ^ word) * Multiplier;
        hash ^= hash >> MixShift;
    }
    // Every bit of the result depends on every bit of the text: the low ones choose a slot.
    hash ^= hash >> MixShift;
    hash *= Multiplier;
    hash ^= hash >> MixShift;
    return hash;
}

// A hash of a name that agrees with CaseBlindText::equal(): a hash of its upper case. Names of
// ASCII, nearly all, are hashed without decoding.
std::uint64_t nameHash(QUtf8StringView name)
{
    const QByteArrayView bytes(name.data(), name.size());
    if (isAscii(bytes))
        return upperAsciiHash(bytes);
    const QString upper = CaseBlindText::upper(IniFileLines::decoded(name));
    if (std::all_of(
            upper.begin(), upper.end(), [](QChar unit) { return unit.unicode() < FirstNonAscii; }))
        return upperAsciiHash(upper.toLatin1());
    return qHash(upper);
}

// Whether a key read from the file is the wanted one, by the lookup rules. Equal texts have as
// many UTF-16 units, and a character beyond ASCII takes fewer units than bytes: a key of as
// many bytes as wanted matches only as ASCII, one of fewer never, and only one of more bytes,
// with characters beyond ASCII, is decoded to be compared (some letters beyond ASCII have an
// upper case within it).
bool isKey(QUtf8StringView key, const WantedKey &wanted)
{
    if (key.size() == wanted.upper.size()) {
        // The wanted keys are letters alone: a byte matches a letter exactly when it is that
        // letter in either case, which is when it equals it with the case bit dropped.
        std::uint64_t word = 0;
        for (qsizetype at = key.size() - 1; at >= 0; --at)
            word = word << CHAR_BIT | static_cast<unsigned char>(key[at]);
        return (word & ~CaseBits) == wanted.word;
    }
    if (key.size() < wanted.upper.size() || isAscii(QByteArrayView(key.data(), key.size())))
        return false;
    QVarLengthArray<QChar, ShortKey> decoded(key.size());
    const QChar *end = IniFileLines::decode(key, decoded.data());
    return CaseBlindText::equal(
        QStringView(decoded.data(), end), QString::fromLatin1(wanted.upper));
}

void appendText(std::vector<char> &out, QByteArrayView text)
{
    for (auto length = std::uint64_t(text.size());; length >>= LengthBits) {
        const auto low = static_cast<unsigned char>(length & (MoreLength - 1));
        if (length < MoreLength) {
            out.push_back(char(low));
            break;
        }
        out.push_back(char(low | MoreLength));
    }
    out.insert(out.end(), text.begin(), text.end());
}

QUtf8StringView takeText(const char *&at)
{
    qsizetype length = 0;
    for (unsigned shift = 0;; shift += LengthBits) {
        const auto byte = static_cast<unsigned char>(*at++);
        length |= qsizetype(byte & (MoreLength - 1)) << shift;
        if ((byte & MoreLength) == 0)
            break;
    }
    const QUtf8StringView text(at, length);
    at += length;
    return text;
}

// For each of a power of two slots, whether it was marked once and whether twice, side by
// side so that both are looked up at once.
class SlotTable
{
public:
    explicit SlotTable(size_t slots)
        : m_words(std::max<size_t>(slots * BitsPerSlot / WordBits, 1))
    { }
    void mark(size_t slot)
    {
        std::uint64_t &word = m_words[slot * BitsPerSlot / WordBits];
        const unsigned shift = unsigned(slot * BitsPerSlot % WordBits);
        const std::uint64_t once = std::uint64_t(1) << shift;
        // Marked before: now marked twice as well.
        word |= (word & once) << 1 | once;
    }
    bool markedTwice(size_t slot) const
    {
        const unsigned shift = unsigned(slot * BitsPerSlot % WordBits);
        return (m_words[slot * BitsPerSlot / WordBits] >> shift & 2) != 0;
    }

private:
    static constexpr size_t BitsPerSlot = 2;
    std::vector<std::uint64_t> m_words;
};

} // namespace

// Reads the file into records: a section's name goes in as it is read, its values once the
// next section begins, as a later matching line replaces an earlier one.
class HistoryListing::Entries::Reader
{
public:
    explicit Reader(Entries &entries)
        : m_entries(entries)
    { }

    void section(QUtf8StringView name)
    {
        finishSection();
        if (m_entries.m_text.size() > std::numeric_limits<std::uint32_t>::max())
            throw std::length_error("too much text to list");
        m_entries.m_rows.push_back(std::uint32_t(m_entries.m_text.size()));
        const std::uint64_t hash = nameHash(name);
        const auto *hashBytes = reinterpret_cast<const char *>(&hash);
        m_entries.m_text.insert(m_entries.m_text.end(), hashBytes, hashBytes + sizeof hash);
        appendText(m_entries.m_text, QByteArrayView(name.data(), name.size()));
        m_inSection = true;
    }
    void line(const IniFileLines::Line &line)
    {
        // The last matching line of a section wins.
        if (isKey(line.key, UpperIntentos))
            m_intentos.assign(line.value.begin(), line.value.end());
        else if (isKey(line.key, UpperTiempo))
            m_tiempo.assign(line.value.begin(), line.value.end());
    }
    void finishSection()
    {
        if (!m_inSection)
            return;
        const QByteArrayView intentos(m_intentos.data(), qsizetype(m_intentos.size()));
        // Numbers are kept while every row's text is one; after one that is not, ordering
        // reads the texts again and names the first such.
        if (m_entries.m_failedAttempts.size() + 1 == m_entries.m_rows.size()) {
            if (const std::optional<std::int32_t> value = HistoryRanking::wholeNumber(intentos))
                m_entries.m_failedAttempts.push_back(*value);
        }
        appendText(m_entries.m_text, intentos);
        appendText(m_entries.m_text, QByteArrayView(m_tiempo.data(), qsizetype(m_tiempo.size())));
        m_intentos.clear();
        m_tiempo.clear();
        m_inSection = false;
    }

private:
    Entries &m_entries;
    bool m_inSection = false;
    std::vector<char> m_intentos;
    std::vector<char> m_tiempo;
};

HistoryListing::Row HistoryListing::Entries::record(std::uint32_t start) const
{
    const char *at = m_text.data() + start + sizeof(std::uint64_t);
    Row row;
    row.name = takeText(at);
    row.intentos = takeText(at);
    row.tiempo = takeText(at);
    return row;
}

HistoryListing::Row HistoryListing::Entries::row(size_t position) const
{
    Row row = record(m_rows[position]);
    if (!m_values.empty()) {
        const Row values = record(m_values[position]);
        row.intentos = values.intentos;
        row.tiempo = values.tiempo;
    }
    return row;
}

HistoryListing::Entries HistoryListing::Entries::read(const QString &fileName)
{
    IniFileLines file(fileName);
    Entries entries;
    // Room taken at once: no record is longer than the bytes it is read from in a file the
    // program wrote, and room never written takes no memory.
    entries.m_text.reserve(size_t(file.size()));
    entries.m_rows.reserve(size_t(file.size() / ShortestEntryBytes));
    entries.m_failedAttempts.reserve(entries.m_rows.capacity());
    Reader reader(entries);
    if (!file.read(reader))
        return {};
    reader.finishSection();
    entries.useValuesOfLastNamesakes();
    return entries;
}

std::uint64_t HistoryListing::Entries::nameHashOf(std::uint32_t start) const
{
    std::uint64_t hash = 0;
    std::memcpy(&hash, m_text.data() + start, sizeof hash);
    return hash;
}

bool HistoryListing::Entries::namesAreUnique() const
{
    // Names with different hashes differ. A table of two bits a slot finds the hashes that
    // may be met twice, and only those are sorted: when none is, every name is different.
    const size_t slots = std::bit_ceil(std::max(m_rows.size() * SlotsPerName, FewestSlots));
    SlotTable table(slots);
    for (const std::uint32_t start : m_rows)
        table.mark(size_t(nameHashOf(start)) & (slots - 1));
    std::vector<std::uint64_t> shared;
    for (const std::uint32_t start : m_rows) {
        const std::uint64_t hash = nameHashOf(start);
        if (table.markedTwice(size_t(hash) & (slots - 1)))
            shared.push_back(hash);
    }
    std::sort(shared.begin(), shared.end());
    return std::adjacent_find(shared.begin(), shared.end()) == shared.end();
}

void HistoryListing::Entries::useValuesOfLastNamesakes()
{
    if (namesAreUnique())
        return;
    // A name there more than once, or two names of the same hash: compared as the lookups do.
    std::vector<QString> names;
    names.reserve(m_rows.size());
    QHash<CaseBlindKey, std::uint32_t> last;
    for (const std::uint32_t start : m_rows) {
        names.push_back(IniFileLines::decoded(record(start).name));
        last.insert(CaseBlindKey { names.back() }, start);
    }
    // Rows now show values of other sections: their numbers are read again from those.
    m_failedAttempts = {};
    m_values.reserve(m_rows.size());
    for (const QString &name : names)
        m_values.push_back(last.value(CaseBlindKey { name }));
}

HistoryListing::Entries HistoryListing::readListing(const HistoryFile &history)
{
    // The file is read line by line, keeping only the texts the rows show: a large history
    // costs little more than those.
    return Entries::read(history.filePath());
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
    if (const std::vector<std::int32_t> *read = entries.failedAttempts())
        return rankedOrder(*read);
    std::vector<std::int32_t> failedAttempts;
    failedAttempts.reserve(entries.size());
    for (size_t position = 0; position < entries.size(); ++position) {
        const QUtf8StringView text = entries.row(position).intentos;
        const std::optional<std::int32_t> value
            = HistoryRanking::wholeNumber(QByteArrayView(text.data(), text.size()));
        if (!value)
            throw ConversionError(IniFileLines::decoded(text));
        failedAttempts.push_back(*value);
    }
    return rankedOrder(failedAttempts);
}

std::vector<std::uint32_t> HistoryListing::rankedOrder(
    const std::vector<std::int32_t> &failedAttempts)
{
    if (failedAttempts.empty())
        return {};
    const auto [lowest, highest]
        = std::minmax_element(failedAttempts.begin(), failedAttempts.end());
    const std::int64_t values = std::int64_t(*highest) - *lowest + 1;
    if (values > std::int64_t(failedAttempts.size()) + CountedValues)
        return sortedOrder(failedAttempts);

    // Failed attempts span few values, so counting them orders the rows in one pass: each row
    // goes after all rows with fewer, and after the earlier rows with as many.
    std::vector<std::uint32_t> firstOfValue(size_t(values) + 1, 0);
    for (const std::int32_t attempts : failedAttempts)
        ++firstOfValue[size_t(std::int64_t(attempts) - *lowest + 1)];
    std::partial_sum(firstOfValue.begin(), firstOfValue.end(), firstOfValue.begin());
    std::vector<std::uint32_t> order(failedAttempts.size());
    for (size_t position = 0; position < failedAttempts.size(); ++position)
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
