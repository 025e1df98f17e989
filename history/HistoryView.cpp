/*
 * Sets up a tree view as a flat, read-only list and keeps focus alone from making a row current.
 */
#include "HistoryView.h"

#include <QHeaderView>

HistoryView::HistoryView(QWidget *parent)
    : QTreeView(parent)
{
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSortingEnabled(false);
    header()->setSectionsClickable(false);
}

void HistoryView::focusInEvent(QFocusEvent *event)
{
    // Noted before the base handler runs, so that a row already current stays so.
    const bool hadCurrent = currentIndex().isValid();
    QTreeView::focusInEvent(event);
    if (!hadCurrent && selectionModel())
        selectionModel()->clearCurrentIndex();
}
