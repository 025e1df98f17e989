#include "HistoryListing.h"

#include "history/HistoryRanking.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace {

// One row to order: its failed attempts, converted once, and its place in the file, which
// keeps file order among equal numbers.
struct RankKey
{
    std::int32_t failedAttempts;
    std::uint32_t position;
};

} // namespace

HistoryListing::HistoryListing(const HistoryFile &history)
{
    if (!history.exists())
        return;
    try {
        HistoryFile::Listing file = history.readListing();
        try {
            m_rows = ordered(file.rows);
        } catch (...) {
            m_orderFailure = std::current_exception();
            m_rows = std::move(file.rows);
        }
        m_texts = std::move(file.texts);
    } catch (...) {
        m_loadFailure = std::current_exception();
        m_rows.clear();
    }
}

int HistoryListing::LstHistorialCompare(std::int32_t failedAttempts1, std::int32_t failedAttempts2)
{
    if (failedAttempts1 < failedAttempts2)
        return -1;
    return failedAttempts1 > failedAttempts2 ? 1 : 0;
}

std::vector<HistoryListing::Row> HistoryListing::ordered(const std::vector<Row> &rows)
{
    // The rows are ordered before any list item exists: a list's own sort and change signals
    // cost a linear search per row, and items made in their final order also lie in memory in
    // the order the list walks them. A bad text throws before anything is ordered.
    if (rows.size() > std::numeric_limits<std::uint32_t>::max())
        throw std::length_error("too many entries to order");
    std::vector<RankKey> keys(rows.size());
    for (size_t position = 0; position < rows.size(); ++position)
        keys[position]
            = { HistoryRanking::toInteger(rows[position].intentos), std::uint32_t(position) };
    std::sort(keys.begin(), keys.end(), [](const RankKey &a, const RankKey &b) {
        const int byFailedAttempts = LstHistorialCompare(a.failedAttempts, b.failedAttempts);
        return byFailedAttempts != 0 ? byFailedAttempts < 0 : a.position < b.position;
    });
    std::vector<Row> listed;
    listed.reserve(rows.size());
    for (const RankKey &key : keys)
        listed.push_back(rows[key.position]);
    return listed;
}
