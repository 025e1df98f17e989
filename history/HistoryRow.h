#pragma once

#include <QTreeWidgetItem>

#include <cstdint>
#include <optional>

// One row of the history viewer. Its failed-attempts text never changes after the row is
// made, so the number behind it is converted once and kept for the ordering.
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

    QString name() const { return text(ColumnName); }

    // Throws ConversionError when the text is not a whole number.
    std::int32_t failedAttempts() const;

    bool operator<(const QTreeWidgetItem &other) const override;

private:
    mutable std::optional<std::int32_t> m_failedAttempts;
};
