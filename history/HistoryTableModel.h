#pragma once

#include "history/HistoryListing.h"

#include <QAbstractTableModel>

#include <vector>

// The rows of the history viewer as a read-only table: rank, name, failed attempts and time of
// each listed result. The texts are the listing's own, handed out when a cell is shown, so a
// large history costs nothing per row here.
class HistoryTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column
    {
        ColumnRank,
        ColumnName,
        ColumnFailedAttempts,
        ColumnTime,
        ColumnCount
    };

    explicit HistoryTableModel(QObject *parent = nullptr);

    // Shows the rows of listing in place of any shown before, without ranks until numberRows().
    void setListing(HistoryListing listing);
    // Shows no rows and lets the texts go.
    void clear() { setListing(HistoryListing()); }

    // The name a row shows, which finds its entry in the file again.
    QString nameAt(int row) const;
    // Takes a row out. The others keep the ranks they show until numberRows().
    void removeListedRow(int row);
    // Ranks every row by its place: "1.", "2.", "3."...
    void numberRows();

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(
        int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    // The rank a row shows, or 0 for none.
    int rankOf(int row) const;

    HistoryListing m_listing;
    bool m_numbered = false;
    // The ranks of the rows taken out since the rows were last numbered, in increasing order:
    // until they are numbered again, the rows below a gap keep the ranks they showed.
    std::vector<int> m_removedRanks;
};
