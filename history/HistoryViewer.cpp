#include "HistoryViewer.h"

#include "history/HistoryCellDelegate.h"
#include "history/HistoryListing.h"
#include "history/HistoryTableModel.h"
#include "platform/forms/ApplicationErrorBox.h"
#include "platform/forms/DialogControls.h"

#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QShowEvent>

#include <exception>
#include <utility>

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

HistoryViewer::HistoryViewer(HistoryFile history, QWidget *parent)
    : FixedDialog(ClientWidth, ClientHeight, parent)
    , m_history(std::move(history))
{
    m_rows = new HistoryTableModel(this);
    createPopupMenu();
    createControls();
    setWindowTitle(QString::fromLatin1(Title));
}

void HistoryViewer::clearRows()
{
    m_rows->clear();
}

void HistoryViewer::createList()
{
    resultList = new HistoryView(this);
    resultList->setObjectName(QStringLiteral("LstHistorial"));
    resultList->setGeometry(scale().rect(ListGeometry));
    resultList->setModel(m_rows);
    resultList->setItemDelegate(new HistoryCellDelegate(HistoryTableModel::ColumnRank, resultList));
    for (int column = 0; column < HistoryTableModel::ColumnCount; ++column)
        resultList->setColumnWidth(column, scale().width(ColumnWidths[column]));
    resultList->setAccessibleName(QString::fromLatin1(Title));
    resultList->installEventFilter(this);
    resultList->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(resultList, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        prepareResultMenu();
        resultMenu->popup(resultList->viewport()->mapToGlobal(at));
    });
    // A fresh list comes last in the focus chain; the first stays the list.
    if (resetButton) {
        setTabOrder(resultList, resetButton);
        setTabOrder(resetButton, closeButton);
    }
}

void HistoryViewer::renewList()
{
    // A tree view keeps room for every row it has ever laid out, for as long as it lives, and a
    // large history makes that a large part of the program's memory; a fresh view holds none.
    // The old one may be in the middle of the event that closed the viewer, so it goes once
    // that is done.
    resultList->hide();
    resultList->setModel(nullptr);
    resultList->deleteLater();
    createList();
}

void HistoryViewer::createControls()
{
    createList();
    resetButton = DialogControls::addButton(
        this, "BtnBorrarHistorial", QString::fromLatin1(ResetText), ResetGeometry);
    closeButton
        = DialogControls::addButton(this, "Button3", QString::fromLatin1(CloseText), CloseGeometry);
    closeButton->setDefault(true);

    setTabOrder(resultList, resetButton);
    setTabOrder(resetButton, closeButton);

    connect(resetButton, &QPushButton::clicked, this, &HistoryViewer::resetHistory);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);
}

void HistoryViewer::createPopupMenu()
{
    resultMenu = new QMenu(this);
    resultMenu->setObjectName(QStringLiteral("PopupMenu1"));
    deleteResultAction = resultMenu->addAction(QString::fromLatin1(DeleteItemText));
    deleteResultAction->setObjectName(QStringLiteral("Eliminarregistroseleccionado1"));
    // The question it asks runs until the player answers it: the item's command runs once
    // whatever chose it (a screen reader too) has had its answer.
    connect(deleteResultAction, &QAction::triggered, this, &HistoryViewer::deleteSelectedResult,
        Qt::QueuedConnection);
}

void HistoryViewer::setAsker(Asker asker)
{
    m_asker = std::move(asker);
}

bool HistoryViewer::askQuestion(QWidget *owner, const QString &text)
{
    return QMessageBox::question(owner, QString::fromLatin1(QuestionTitle), text,
               QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes)
        == QMessageBox::Yes;
}

void HistoryViewer::showEvent(QShowEvent *event)
{
    FixedDialog::showEvent(event);
    if (!event->spontaneous())
        listResults();
}

void HistoryViewer::hideEvent(QHideEvent *event)
{
    FixedDialog::hideEvent(event);
    // A closed viewer lets go of its rows and their texts, large with a large history: every
    // showing loads the file anew. A window that is only minimised keeps them.
    if (!event->spontaneous()) {
        clearRows();
        renewList();
    }
}

bool HistoryViewer::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == resultList && event->type() == QEvent::KeyPress)
        deleteOnDeleteKey(static_cast<QKeyEvent *>(event)->key());
    return QDialog::eventFilter(watched, event);
}

void HistoryViewer::listResults()
{
    clearRows();
    resetButton->setEnabled(false);
    HistoryListing listing(m_history);
    // Failures are reported once the rows stand in the list, as the viewer still opens.
    const std::exception_ptr loadFailure = listing.loadFailure();
    const std::exception_ptr orderFailure = listing.orderFailure();
    const bool numbered = listing.isNumbered();
    m_rows->setListing(std::move(listing));
    if (m_rows->rowCount() > 0)
        resetButton->setEnabled(true);
    if (numbered)
        numberRows();
    for (const std::exception_ptr &failure : { loadFailure, orderFailure }) {
        if (failure)
            ApplicationErrorBox::run([&] { std::rethrow_exception(failure); });
    }
}

void HistoryViewer::numberRows()
{
    m_rows->numberRows();
}

int HistoryViewer::selectedRow() const
{
    const QModelIndexList selected = resultList->selectionModel()->selectedRows();
    return selected.isEmpty() ? -1 : selected.first().row();
}

void HistoryViewer::prepareResultMenu()
{
    deleteResultAction->setEnabled(selectedRow() >= 0);
}

void HistoryViewer::deleteOnDeleteKey(int key)
{
    if (key == Qt::Key_Delete && selectedRow() >= 0)
        deleteSelectedResult();
}

void HistoryViewer::deleteSelectedResult()
{
    if (!m_asker(this, QString::fromLatin1(DeleteQuestion)))
        return;
    ApplicationErrorBox::run([this] {
        const int row = selectedRow();
        if (row < 0)
            return;
        // Throws when the file was not written: the row then stays, as the file still holds it.
        m_history.deleteResult(m_rows->nameAt(row));
        // Let go of the row before it goes: the list would choose the next row in its place,
        // and a second Delete must not erase a result the player never chose.
        resultList->selectionModel()->clear();
        m_rows->removeListedRow(row);
        if (m_rows->rowCount() == 0)
            resetButton->setEnabled(false);
        numberRows();
    });
}

void HistoryViewer::resetHistory()
{
    if (!m_asker(this, QString::fromLatin1(ResetQuestion)))
        return;
    if (m_history.remove()) {
        clearRows();
        resetButton->setEnabled(false);
    }
}
