#include "HistoryListing.h"

#include "history/HistoryRanking.h"

#include <algorithm>
#include <limits>
#include <numeric>
#include <stdexcept>

namespace {

// One row to order: its failed attempts, converted once, and its place in the file.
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
            m_order = rankedOrder(file.rows);
        } catch (...) {
            m_orderFailure = std::current_exception();
            m_order.resize(file.rows.size());
            std::iota(m_order.begin(), m_order.end(), std::uint32_t(0));
        }
        m_rows = std::move(file.rows);
        m_texts = std::move(file.texts);
    } catch (...) {
        m_loadFailure = std::current_exception();
        releaseRows();
    }
}

void HistoryListing::releaseRows()
{
    // Assigning fresh vectors frees their memory, which clear() would keep.
    m_rows = std::vector<Row>();
    m_order = std::vector<std::uint32_t>();
}

int HistoryListing::LstHistorialCompare(std::int32_t failedAttempts1, std::int32_t failedAttempts2)
{
    if (failedAttempts1 < failedAttempts2)
        return -1;
    return failedAttempts1 > failedAttempts2 ? 1 : 0;
}

std::vector<std::uint32_t> HistoryListing::rankedOrder(const std::vector<Row> &rows)
{
    // The rows are ordered before any list item exists: a list's own sort and change signals
    // cost a linear search per row, and items made in their final order also lie in memory in
    // the order the list walks them. Each text is converted once, up front, so a bad one throws
    // before anything is ordered; a stable sort keeps file order among equal numbers.
    if (rows.size() > std::numeric_limits<std::uint32_t>::max())
        throw std::length_error("too many entries to order");
    std::vector<RankKey> keys(rows.size());
    for (size_t position = 0; position < rows.size(); ++position)
        keys[position]
            = { HistoryRanking::toInteger(rows[position].intentos), std::uint32_t(position) };
    std::stable_sort(keys.begin(), keys.end(), [](const RankKey &a, const RankKey &b) {
        return LstHistorialCompare(a.failedAttempts, b.failedAttempts) < 0;
    });
    std::vector<std::uint32_t> order;
    order.reserve(keys.size());
    for (const RankKey &key : keys)
        order.push_back(key.position);
    return order;
}
