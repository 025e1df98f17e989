#include "TFrmHistorial.h"

#include "history/HistoryCellDelegate.h"
#include "history/HistoryListing.h"
#include "history/HistoryTableModel.h"
#include "platform/forms/ApplicationErrorBox.h"

#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QShowEvent>

#include <exception>

namespace {

constexpr int ClientWidth = 389;
constexpr int ClientHeight = 178;
constexpr auto Title = "Game History";
constexpr auto QuestionTitle = "Confirmation";
constexpr auto DeleteQuestion = "Are you sure you want to delete the selected item?";
constexpr auto ResetQuestion = "Are you sure you want to completely delete the game history?";

constexpr QRect ListGeometry(8, 8, 373, 130);
constexpr QRect ResetGeometry(225, 145, 75, 25);
constexpr QRect CloseGeometry(306, 145, 75, 25);
constexpr auto ResetText = "Reset";
constexpr auto CloseText = "Close";
constexpr auto DeleteItemText = "Delete Selected Item";

constexpr int ColumnWidths[HistoryTableModel::ColumnCount] = { 30, 178, 88, 55 };

} // namespace

TFrmHistorial::TFrmHistorial(const QString &historyFolder, QWidget *parent)
    : FixedDialog(ClientWidth, ClientHeight, parent)
    , m_historyFolder(historyFolder)
{
    m_rows = new HistoryTableModel(this);
    createPopupMenu();
    createControls();
    ApplicationErrorBox::run([this] { FormCreate(); });
}

void TFrmHistorial::clearRows()
{
    m_rows->clear();
}

void TFrmHistorial::createList()
{
    LstHistorial = new HistoryView(this);
    LstHistorial->setGeometry(ListGeometry);
    LstHistorial->setModel(m_rows);
    LstHistorial->setItemDelegate(
        new HistoryCellDelegate(HistoryTableModel::ColumnRank, LstHistorial));
    for (int column = 0; column < HistoryTableModel::ColumnCount; ++column)
        LstHistorial->setColumnWidth(column, ColumnWidths[column]);
    LstHistorial->setAccessibleName(QString::fromLatin1(Title));
    LstHistorial->installEventFilter(this);
    LstHistorial->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(LstHistorial, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        PopupMenu1Popup();
        PopupMenu1->popup(LstHistorial->viewport()->mapToGlobal(at));
    });
    // A fresh list comes last in the focus chain; the first stays the list.
    if (BtnBorrarHistorial) {
        setTabOrder(LstHistorial, BtnBorrarHistorial);
        setTabOrder(BtnBorrarHistorial, Button3);
    }
}

void TFrmHistorial::renewList()
{
    // A tree view keeps room for as many rows as it has ever laid out, for as long as it lives:
    // 40 MB after a history of a million results. A fresh one holds none. The old one may be
    // in the middle of the event that closed the viewer, so it goes once that is done.
    LstHistorial->hide();
    LstHistorial->setModel(nullptr);
    LstHistorial->deleteLater();
    createList();
}

void TFrmHistorial::createControls()
{
    createList();
    BtnBorrarHistorial = new QPushButton(QString::fromLatin1(ResetText), this);
    BtnBorrarHistorial->setGeometry(ResetGeometry);
    Button3 = new QPushButton(QString::fromLatin1(CloseText), this);
    Button3->setGeometry(CloseGeometry);
    Button3->setDefault(true);

    setTabOrder(LstHistorial, BtnBorrarHistorial);
    setTabOrder(BtnBorrarHistorial, Button3);

    connect(
        BtnBorrarHistorial, &QPushButton::clicked, this, &TFrmHistorial::BtnBorrarHistorialClick);
    connect(Button3, &QPushButton::clicked, this, &QDialog::reject);
}

void TFrmHistorial::createPopupMenu()
{
    PopupMenu1 = new QMenu(this);
    Eliminarregistroseleccionado1 = PopupMenu1->addAction(QString::fromLatin1(DeleteItemText));
    connect(Eliminarregistroseleccionado1, &QAction::triggered, this,
        &TFrmHistorial::Eliminarregistroseleccionado1Click);
}

void TFrmHistorial::FormCreate()
{
    setWindowTitle(QString::fromLatin1(Title));
}

void TFrmHistorial::setAsker(Asker asker)
{
    m_asker = std::move(asker);
}

bool TFrmHistorial::askQuestion(QWidget *owner, const QString &text)
{
    return QMessageBox::question(owner, QString::fromLatin1(QuestionTitle), text,
               QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes)
        == QMessageBox::Yes;
}

void TFrmHistorial::showEvent(QShowEvent *event)
{
    FixedDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TFrmHistorial::hideEvent(QHideEvent *event)
{
    FixedDialog::hideEvent(event);
    // A closed viewer lets go of its rows and their texts, large with a large history: every
    // showing loads the file anew. A window that is only minimised keeps them.
    if (!event->spontaneous()) {
        clearRows();
        renewList();
    }
}

bool TFrmHistorial::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == LstHistorial && event->type() == QEvent::KeyPress)
        LstHistorialKeyDown(static_cast<QKeyEvent *>(event)->key());
    return QDialog::eventFilter(watched, event);
}

void TFrmHistorial::FormShow()
{
    clearRows();
    BtnBorrarHistorial->setEnabled(false);
    HistoryListing listing(history());
    // Failures are reported once the rows stand in the list, as the viewer still opens.
    const std::exception_ptr loadFailure = listing.loadFailure();
    const std::exception_ptr orderFailure = listing.orderFailure();
    const bool numbered = listing.isNumbered();
    m_rows->setListing(std::move(listing));
    if (m_rows->rowCount() > 0)
        BtnBorrarHistorial->setEnabled(true);
    if (numbered)
        NumberRows();
    for (const std::exception_ptr &failure : { loadFailure, orderFailure }) {
        if (failure)
            ApplicationErrorBox::run([&] { std::rethrow_exception(failure); });
    }
}

void TFrmHistorial::NumberRows()
{
    m_rows->numberRows();
}

int TFrmHistorial::selectedRow() const
{
    const QModelIndexList selected = LstHistorial->selectionModel()->selectedRows();
    return selected.isEmpty() ? -1 : selected.first().row();
}

void TFrmHistorial::PopupMenu1Popup()
{
    Eliminarregistroseleccionado1->setEnabled(selectedRow() >= 0);
}

void TFrmHistorial::LstHistorialKeyDown(int Key)
{
    if (Key == Qt::Key_Delete && selectedRow() >= 0)
        Eliminarregistroseleccionado1Click();
}

void TFrmHistorial::Eliminarregistroseleccionado1Click()
{
    if (!m_asker(this, QString::fromLatin1(DeleteQuestion)))
        return;
    ApplicationErrorBox::run([this] {
        const int row = selectedRow();
        if (row < 0)
            return;
        // Throws when the file was not written: the row then stays, as the file still holds it.
        history().deleteResult(m_rows->nameAt(row));
        // Let go of the row before it goes: the list would choose the next row in its place,
        // and a second Delete must not erase a result the player never chose.
        LstHistorial->selectionModel()->clear();
        m_rows->removeListedRow(row);
        if (m_rows->rowCount() == 0)
            BtnBorrarHistorial->setEnabled(false);
        NumberRows();
    });
}

void TFrmHistorial::BtnBorrarHistorialClick()
{
    if (!m_asker(this, QString::fromLatin1(ResetQuestion)))
        return;
    if (history().remove()) {
        clearRows();
        BtnBorrarHistorial->setEnabled(false);
    }
}
