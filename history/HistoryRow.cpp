#include "HistoryRow.h"

#include "history/HistoryRanking.h"

namespace {
constexpr QChar RankSuffix = u'.';

QString ownCopy(const QString &text)
{
    return text.isNull() ? QString() : QString(text.constData(), text.size());
}
} // namespace

HistoryRow::HistoryRow(const QString &name, const QString &failedAttempts, const QString &time)
    : QTreeWidgetItem(UserType)
    , m_name(name)
    , m_failedAttemptsText(failedAttempts)
    , m_time(time)
{ }

std::int32_t HistoryRow::failedAttempts() const
{
    if (!m_failedAttempts)
        m_failedAttempts = HistoryRanking::toInteger(m_failedAttemptsText);
    return *m_failedAttempts;
}

QVariant HistoryRow::data(int column, int role) const
{
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return QTreeWidgetItem::data(column, role);
    switch (column) {
    case ColumnRank:
        return m_rank == NoRank ? QString() : QString::number(m_rank) + RankSuffix;
    case ColumnName:
        return ownCopy(m_name);
    case ColumnFailedAttempts:
        return ownCopy(m_failedAttemptsText);
    case ColumnTime:
        return ownCopy(m_time);
    default:
        return QTreeWidgetItem::data(column, role);
    }
}
