#include "HistoryRow.h"

#include "history/HistoryRanking.h"
#include "history/TFrmHistorial.h"

HistoryRow::HistoryRow(const QString &name, const QString &failedAttempts, const QString &time)
    : QTreeWidgetItem(QStringList { QString(), name, failedAttempts, time })
{ }

std::int32_t HistoryRow::failedAttempts() const
{
    if (!m_failedAttempts)
        m_failedAttempts = HistoryRanking::toInteger(text(ColumnFailedAttempts));
    return *m_failedAttempts;
}

bool HistoryRow::operator<(const QTreeWidgetItem &other) const
{
    return TFrmHistorial::LstHistorialCompare(this, &other) < 0;
}
