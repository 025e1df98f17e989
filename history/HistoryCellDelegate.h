#pragma once

#include <QStyledItemDelegate>

// Draws the cells of the history viewer's list. Its rank column is narrow, so ranks are drawn
// with less room beside them than the style leaves, enough for three digits; any cell whose
// text is still cut shows its whole text as a tooltip.
class HistoryCellDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    // rankColumn is the column drawn with less room beside its text.
    explicit HistoryCellDelegate(int rankColumn, QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
        const QModelIndex &index) const override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
        const QModelIndex &index) override;

    // Whether the text of the cell at index, drawn in option's rectangle, is cut.
    bool isCut(const QStyleOptionViewItem &option, const QModelIndex &index) const;

private:
    // The option as the cell is drawn: for the rank column, wider by what the style's margins
    // leave beyond the narrower ones.
    QStyleOptionViewItem drawnOption(
        const QStyleOptionViewItem &option, const QModelIndex &index) const;

    int m_rankColumn;
};
