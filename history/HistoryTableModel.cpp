/*
 * Serves a HistoryListing to item views, decoding a text only when it is asked for. Ranks are not
 * stored but worked out from a row's place and the ranks removed since the last numbering.
 * Removing a row therefore leaves the other ranks as they were, until numberRows() closes the gaps
 * and signals the rank column. A new listing starts without ranks.
 */
#include "HistoryTableModel.h"

#include "platform/IniFileLines.h"

#include <algorithm>
#include <limits>

namespace {

constexpr QChar RankSuffix = u'.';
constexpr int NoRank = 0;
constexpr const char *Headers[HistoryTableModel::ColumnCount]
    = { "#", "Name", "Failed attempts", "Time" };

} // namespace

HistoryTableModel::HistoryTableModel(QObject *parent)
    : QAbstractTableModel(parent)
{ }

void HistoryTableModel::setListing(HistoryListing listing)
{
    beginResetModel();
    m_listing = std::move(listing);
    m_numbered = false;
    m_removedRanks.clear();
    endResetModel();
}

QString HistoryTableModel::nameAt(int row) const
{
    return IniFileLines::decoded(m_listing.row(size_t(row)).name);
}

void HistoryTableModel::removeListedRow(int row)
{
    // Taken before the removal: afterwards the same index stands for the next row.
    const int rank = rankOf(row);
    beginRemoveRows(QModelIndex(), row, row);
    m_listing.removeRow(size_t(row));
    if (rank != NoRank)
        m_removedRanks.insert(
            std::upper_bound(m_removedRanks.begin(), m_removedRanks.end(), rank), rank);
    endRemoveRows();
}

void HistoryTableModel::numberRows()
{
    // Only the rows below the first gap change, or every row when none were numbered.
    int firstChanged = 0;
    if (m_numbered) {
        if (m_removedRanks.empty())
            return;
        // With 3 as the lowest removed rank, rows 0 and 1 keep ranks 1 and 2, so the change starts
        // at row 2.
        firstChanged = m_removedRanks.front() - 1;
    }
    m_numbered = true;
    m_removedRanks.clear();
    // Nothing is signalled when only rows at the end went, or when no rows are left.
    if (firstChanged < rowCount())
        Q_EMIT dataChanged(index(firstChanged, ColumnRank), index(rowCount() - 1, ColumnRank));
}

int HistoryTableModel::rankOf(int row) const
{
    if (!m_numbered)
        return NoRank;
    // Each removed rank at or below the running one pushes it up by one, which relies on their
    // increasing order. With 2 and 4 removed, row 2 starts at 3, becomes 4 because of the 2, then
    // 5 because of the 4.
    int rank = row + 1;
    for (const int removed : m_removedRanks) {
        if (removed <= rank)
            ++rank;
    }
    return rank;
}

int HistoryTableModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    // A list view counts its rows in int; a file with more entries than that cannot be read.
    return int(std::min(m_listing.size(), size_t(std::numeric_limits<int>::max())));
}

int HistoryTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant HistoryTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || role != Qt::DisplayRole)
        return QVariant();
    const HistoryListing::Row row = m_listing.row(size_t(index.row()));
    switch (index.column()) {
    case ColumnRank: {
        const int rank = rankOf(index.row());
        return rank == NoRank ? QString() : QString::number(rank) + RankSuffix;
    }
    case ColumnName:
        return IniFileLines::decoded(row.name);
    case ColumnFailedAttempts:
        return IniFileLines::decoded(row.failedAttempts);
    case ColumnTime:
        return IniFileLines::decoded(row.elapsedTime);
    default:
        return QVariant();
    }
}

QVariant HistoryTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0
        || section >= ColumnCount)
        return QVariant();
    return QString::fromLatin1(Headers[section]);
}
