#pragma once

#include "history/HistoryListing.h"
#include "history/HistoryRow.h"

#include "platform/forms/FixedDialog.h"

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QMenu;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

// The history viewer: every stored result, fewest failed attempts first (HistoryListing), with
// deletion of one entry or of the whole history.
class TFrmHistorial : public FixedDialog
{
    Q_OBJECT

public:
    // Reads historyFolder, which must outlive the viewer, at every showing and every change.
    TFrmHistorial(const QString &historyFolder, QWidget *parent = nullptr);
    TFrmHistorial(QString &&, QWidget * = nullptr) = delete;
    ~TFrmHistorial() override;

    QTreeWidget *LstHistorial = nullptr;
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
    void createPopupMenu();
    void FormCreate();
    void FormShow();
    static bool askQuestion(QWidget *owner, const QString &text);
    HistoryFile history() const { return HistoryFile(m_historyFolder); }
    // The listing's rows as items viewing its texts, made in rowMemory.
    std::vector<std::unique_ptr<HistoryRow>> makeItems(HistoryRow::Batch &rowMemory);
    void addItems(std::vector<std::unique_ptr<HistoryRow>> &items);
    void clearRows();

    const QString &m_historyFolder;
    // The texts the listed rows view and the memory they lie in; they go only after the rows.
    HistoryListing m_listing;
    std::unique_ptr<HistoryRow::Batch> m_rowMemory;
    Asker m_asker = &TFrmHistorial::askQuestion;
};
