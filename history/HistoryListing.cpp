#include "HistoryListing.h"

#include "history/HistoryRanking.h"
#include "platform/CaseBlindText.h"
#include "platform/IniFileLines.h"
#include "platform/SectionIndex.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <numeric>
#include <stdexcept>

namespace {

constexpr QUtf8StringView FailedAttemptsKey(HistoryFile::FailedAttemptsKey);
constexpr QUtf8StringView ElapsedTimeKey(HistoryFile::ElapsedTimeKey);

// The shortest entry the program writes, a one-letter name with both values; a file of many
// entries has at most about its size over this many of them.
constexpr qint64 ShortestEntryBytes = 33;
// A text's length before it in a record: seven bits to a byte, the high bit set on all but the
// last.
constexpr unsigned LengthBits = 7;
constexpr unsigned char MoreLength = 0x80;
// Slots of the table that finds the names whose hashes may be met twice, per name.
constexpr size_t SlotsPerName = 16;
constexpr size_t FewestSlots = 64;
constexpr size_t WordBits = 64;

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
        const std::uint64_t hash = CaseBlindText::hash(name);
        const auto *hashBytes = reinterpret_cast<const char *>(&hash);
        m_entries.m_text.insert(m_entries.m_text.end(), hashBytes, hashBytes + sizeof hash);
        appendText(m_entries.m_text, QByteArrayView(name.data(), name.size()));
        m_inSection = true;
    }
    void line(const IniFileLines::Line &line)
    {
        // The last matching line of a section wins.
        if (CaseBlindText::equal(line.key, FailedAttemptsKey))
            m_failedAttemptsText.assign(line.value.begin(), line.value.end());
        else if (CaseBlindText::equal(line.key, ElapsedTimeKey))
            m_timeText.assign(line.value.begin(), line.value.end());
    }
    void finishSection()
    {
        if (!m_inSection)
            return;
        const QByteArrayView failedAttempts(
            m_failedAttemptsText.data(), qsizetype(m_failedAttemptsText.size()));
        // Numbers are kept while every row's text is one; after one that is not, ordering
        // reads the texts again and names the first such.
        if (m_entries.m_failedAttempts.size() + 1 == m_entries.m_rows.size()) {
            if (const std::optional<std::int32_t> value
                = HistoryRanking::wholeNumber(failedAttempts))
                m_entries.m_failedAttempts.push_back(*value);
        }
        appendText(m_entries.m_text, failedAttempts);
        appendText(
            m_entries.m_text, QByteArrayView(m_timeText.data(), qsizetype(m_timeText.size())));
        m_failedAttemptsText.clear();
        m_timeText.clear();
        m_inSection = false;
    }

private:
    Entries &m_entries;
    bool m_inSection = false;
    std::vector<char> m_failedAttemptsText;
    std::vector<char> m_timeText;
};

HistoryListing::Row HistoryListing::Entries::record(std::uint32_t start) const
{
    const char *at = m_text.data() + start + sizeof(std::uint64_t);
    Row row;
    row.name = takeText(at);
    row.failedAttempts = takeText(at);
    row.elapsedTime = takeText(at);
    return row;
}

HistoryListing::Row HistoryListing::Entries::row(size_t position) const
{
    Row row = record(m_rows[position]);
    if (!m_values.empty()) {
        const Row values = record(m_values[position]);
        row.failedAttempts = values.failedAttempts;
        row.elapsedTime = values.elapsedTime;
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
    // A name there more than once, or two names of the same hash: found as the lookups find
    // them.
    std::vector<QString> names;
    names.reserve(m_rows.size());
    SectionIndex index;
    index.reserve(qsizetype(m_rows.size()));
    for (const std::uint32_t start : m_rows) {
        names.push_back(IniFileLines::decoded(record(start).name));
        index.add(names.back(), qsizetype(start));
    }
    // Rows now show values of other sections: their numbers are read again from those.
    m_failedAttempts = {};
    m_values.reserve(m_rows.size());
    for (const QString &name : names)
        m_values.push_back(std::uint32_t(index.find(name)));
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

std::vector<std::uint32_t> HistoryListing::rankedOrder(const Entries &entries)
{
    if (const std::vector<std::int32_t> *read = entries.failedAttempts())
        return HistoryRanking::rankedOrder(*read);
    // Each row's text, converted up front: a bad one throws before anything is ordered.
    std::vector<std::int32_t> failedAttempts;
    failedAttempts.reserve(entries.size());
    for (size_t position = 0; position < entries.size(); ++position)
        failedAttempts.push_back(HistoryRanking::toInteger(entries.row(position).failedAttempts));
    return HistoryRanking::rankedOrder(failedAttempts);
}
