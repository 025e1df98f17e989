#pragma once

#include "history/HistoryFile.h"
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

// The history viewer: every stored result, fewest failed attempts first, with deletion of
// one entry or of the whole history.
class TFrmHistorial : public FixedDialog
{
    Q_OBJECT

public:
    TFrmHistorial(const QString &historyFolder, QWidget *parent = nullptr);
    ~TFrmHistorial() override;

    QTreeWidget *LstHistorial = nullptr;
    QPushButton *BtnBorrarHistorial = nullptr;
    QPushButton *Button3 = nullptr;
    QMenu *PopupMenu1 = nullptr;
    QAction *Eliminarregistroseleccionado1 = nullptr;

    // Asks a Yes/No question owned by the viewer; true for Yes. Tests answer it themselves.
    using Asker = std::function<bool(QWidget *owner, const QString &text)>;
    void setAsker(Asker asker);
    static bool askQuestion(QWidget *owner, const QString &text);

    // -1, 0 or 1 by the failed attempts of the two rows. Throws ConversionError.
    static int LstHistorialCompare(const QTreeWidgetItem *Item1, const QTreeWidgetItem *Item2);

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
    // Positions in the listing, fewest failed attempts first. Throws ConversionError.
    static std::vector<size_t> rankedOrder(const HistoryFile::Listing &listing);
    // The listed rows, viewing the listing's text, in the given order.
    static std::vector<std::unique_ptr<HistoryRow>> makeRows(
        const HistoryFile::Listing &listing, const std::vector<size_t> &order);
    void clearRows();
    void addRows(std::vector<std::unique_ptr<HistoryRow>> &rows);

    HistoryFile m_history;
    // The texts the listed rows view and the memory they lie in; they go only after the rows.
    std::vector<QString> m_shownTexts;
    std::unique_ptr<HistoryRow::Batch> m_rowMemory;
    Asker m_asker = &TFrmHistorial::askQuestion;
};
