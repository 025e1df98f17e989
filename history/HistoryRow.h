#pragma once

#include <QTreeWidgetItem>

#include <cstdint>
#include <optional>

// One row of the history viewer. It answers the list's questions from its own four texts, so
// a large history costs no per-cell storage in the list, and its failed-attempts text, which
// never changes, is converted to a number once for the ordering.
//
// The texts may view text kept by the viewer (QString::fromRawData), so a large history costs no
// allocation per text; data() always hands out copies of their own, which may outlive the row.
class HistoryRow : public QTreeWidgetItem
{
public:
    enum Column
    {
        ColumnRank,
        ColumnName,
        ColumnFailedAttempts,
        ColumnTime,
        ColumnCount
    };

    HistoryRow(const QString &name, const QString &failedAttempts, const QString &time);

    // Throws ConversionError when the text is not a whole number.
    std::int32_t failedAttempts() const;

    // Sets the rank caption ("1.", "2.", ...) without a change signal; the list is repainted
    // once after all rows are numbered.
    void setRank(int position) { m_rank = position; }

    QVariant data(int column, int role) const override;

private:
    static constexpr int NoRank = 0;

    QString m_name;
    QString m_failedAttemptsText;
    QString m_time;
    int m_rank = NoRank;
    mutable std::optional<std::int32_t> m_failedAttempts;
};
