#pragma once

#include "history/HistoryFile.h"
#include "history/HistoryView.h"

#include "platform/forms/FixedDialog.h"

#include <functional>

class HistoryTableModel;
class QAction;
class QMenu;
class QPushButton;

// The history viewer: every stored result, fewest failed attempts first (HistoryListing), with
// deletion of one entry or of the whole history.
class HistoryViewer : public FixedDialog
{
    Q_OBJECT

public:
    // Reads history at every showing and every change.
    explicit HistoryViewer(HistoryFile history, QWidget *parent = nullptr);

    HistoryView *resultList = nullptr;
    QPushButton *resetButton = nullptr;
    QPushButton *closeButton = nullptr;
    QMenu *resultMenu = nullptr;
    QAction *deleteResultAction = nullptr;

    // Asks a Yes/No question owned by the viewer; true for Yes. Tests answer it themselves.
    using Asker = std::function<bool(QWidget *owner, const QString &text)>;
    void setAsker(Asker asker);

    // What the player can do, each run as the list, its menu and the buttons run it.
    // Ranks the rows by their places: "1.", "2.", "3."...
    void numberRows();
    // Offers Delete Selected Item only while a row is chosen; runs as the menu opens.
    void prepareResultMenu();
    void deleteOnDeleteKey(int key);
    // Asks, deletes the chosen result from the file and, once that is written, from the list.
    void deleteSelectedResult();
    // Asks, and deletes the whole history.
    void resetHistory();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createControls();
    void createList();
    void renewList();
    void createPopupMenu();
    void listResults();
    static bool askQuestion(QWidget *owner, const QString &text);
    // The row the player chose, or -1.
    int selectedRow() const;
    // Shows no rows and lets go of what they showed.
    void clearRows();

    const HistoryFile m_history;
    HistoryTableModel *m_rows = nullptr;
    Asker m_asker = &HistoryViewer::askQuestion;
};
