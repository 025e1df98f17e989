#pragma once

#include <QTreeView>

// The list of the history viewer: rows of results over a table model, selected whole and one
// at most, never edited, never sorted by a click on the header.
//
// No row is current until the player picks one. An item view makes its first row current when
// it gets the focus, and styles draw the current row much like a chosen one, although nothing
// is selected and the Delete key would do nothing.
class HistoryView : public QTreeView
{
    Q_OBJECT

public:
    explicit HistoryView(QWidget *parent = nullptr);

protected:
    void focusInEvent(QFocusEvent *event) override;
};
