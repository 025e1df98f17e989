#include "HistoryCellDelegate.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>

namespace {

// The room left beside a rank on each side, in pixels.
constexpr int RankPadding = 1;

// The style that draws the cell: its view's, or the application's for a cell drawn alone.
const QStyle *cellStyle(const QStyleOptionViewItem &option)
{
    return option.widget ? option.widget->style() : QApplication::style();
}

// The room the style leaves beside a cell's text on each side, as it draws item view texts.
int styleTextMargin(const QStyleOptionViewItem &option)
{
    return cellStyle(option)->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, option.widget) + 1;
}

} // namespace

HistoryCellDelegate::HistoryCellDelegate(int rankColumn, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_rankColumn(rankColumn)
{ }

QStyleOptionViewItem HistoryCellDelegate::drawnOption(
    const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem drawn = option;
    initStyleOption(&drawn, index);
    if (index.column() == m_rankColumn) {
        const int spare = std::max(0, styleTextMargin(option) - RankPadding);
        drawn.rect.adjust(-spare, 0, spare, 0);
    }
    return drawn;
}

void HistoryCellDelegate::paint(
    QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (index.column() != m_rankColumn) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    // The widened cell is drawn inside the real one: only its text gains room.
    const QStyleOptionViewItem drawn = drawnOption(option, index);
    painter->save();
    painter->setClipRect(option.rect, Qt::IntersectClip);
    cellStyle(option)->drawControl(QStyle::CE_ItemViewItem, &drawn, painter, option.widget);
    painter->restore();
}

bool HistoryCellDelegate::isCut(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QStyleOptionViewItem drawn = drawnOption(option, index);
    const QRect textRect
        = cellStyle(option)->subElementRect(QStyle::SE_ItemViewItemText, &drawn, option.widget);
    const int room = textRect.width() - 2 * styleTextMargin(option);
    return QFontMetricsF(drawn.font).horizontalAdvance(drawn.text) > room;
}

bool HistoryCellDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view,
    const QStyleOptionViewItem &option, const QModelIndex &index)
{
    if (event->type() != QEvent::ToolTip || !index.isValid())
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    if (!isCut(option, index)) {
        QToolTip::hideText();
        return true;
    }
    QToolTip::showText(
        event->globalPos(), index.data(Qt::DisplayRole).toString(), view, option.rect);
    return true;
}
