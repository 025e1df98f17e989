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
class TFrmHistorial : public FixedDialog
{
    Q_OBJECT

public:
    // Reads historyFolder, which must outlive the viewer, at every showing and every change.
    TFrmHistorial(const QString &historyFolder, QWidget *parent = nullptr);
    TFrmHistorial(QString &&, QWidget * = nullptr) = delete;

    HistoryView *LstHistorial = nullptr;
    QPushButton *BtnBorrarHistorial = nullptr;
    QPushButton *Button3 = nullptr;
    QMenu *PopupMenu1 = nullptr;
    QAction *Eliminarregistroseleccionado1 = nullptr;

    // Asks a Yes/No question owned by the viewer; true for Yes. Tests answer it themselves.
    using Asker = std::function<bool(QWidget *owner, const QString &text)>;
    void setAsker(Asker asker);

    void NumberRows();
    void PopupMenu1Popup();
    void LstHistorialKeyDown(int Key);
    void Eliminarregistroseleccionado1Click();
    void BtnBorrarHistorialClick();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createControls();
    void createList();
    void renewList();
    void createPopupMenu();
    void FormCreate();
    void FormShow();
    static bool askQuestion(QWidget *owner, const QString &text);
    HistoryFile history() const { return HistoryFile(m_historyFolder); }
    // The row the player chose, or -1.
    int selectedRow() const;
    // Shows no rows and lets go of what they showed.
    void clearRows();

    const QString &m_historyFolder;
    HistoryTableModel *m_rows = nullptr;
    Asker m_asker = &TFrmHistorial::askQuestion;
};
