#include "TFrmHistorial.h"

#include "history/HistoryRow.h"
#include "platform/forms/ApplicationErrorBox.h"

#include <QAction>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QShowEvent>
#include <QTreeWidget>

#include <exception>
#include <malloc.h>
#include <memory>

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

struct ColumnSetting
{
    const char *header;
    int width;
};
constexpr ColumnSetting Columns[HistoryRow::ColumnCount]
    = { { "#", 30 }, { "Name", 178 }, { "Failed attempts", 88 }, { "Time", 55 } };

} // namespace

TFrmHistorial::TFrmHistorial(const QString &historyFolder, QWidget *parent)
    : FixedDialog(ClientWidth, ClientHeight, parent)
    , m_historyFolder(historyFolder)
{
    createControls();
    createPopupMenu();
    ApplicationErrorBox::run([this] { FormCreate(); });
}

TFrmHistorial::~TFrmHistorial()
{
    // The rows view the shown texts, and members go before child widgets do.
    clearRows();
}

void TFrmHistorial::clearRows()
{
    LstHistorial->clear();
    m_listing = HistoryListing();
    m_rowMemory.reset();
}

void TFrmHistorial::createControls()
{
    LstHistorial = new QTreeWidget(this);
    LstHistorial->setGeometry(ListGeometry);
    LstHistorial->setColumnCount(HistoryRow::ColumnCount);
    QStringList headers;
    for (int column = 0; column < HistoryRow::ColumnCount; ++column) {
        headers.append(QString::fromLatin1(Columns[column].header));
        LstHistorial->setColumnWidth(column, Columns[column].width);
    }
    LstHistorial->setHeaderLabels(headers);
    LstHistorial->setRootIsDecorated(false);
    LstHistorial->setUniformRowHeights(true);
    LstHistorial->setAllColumnsShowFocus(true);
    LstHistorial->setSelectionMode(QAbstractItemView::SingleSelection);
    LstHistorial->setSelectionBehavior(QAbstractItemView::SelectRows);
    LstHistorial->setEditTriggers(QAbstractItemView::NoEditTriggers);
    LstHistorial->setSortingEnabled(false);
    LstHistorial->header()->setSectionsClickable(false);
    LstHistorial->installEventFilter(this);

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

    LstHistorial->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(LstHistorial, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        PopupMenu1Popup();
        PopupMenu1->popup(LstHistorial->viewport()->mapToGlobal(at));
    });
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
    // showing loads the file anew. A window that is only minimised keeps them. The C library
    // keeps freed small blocks for later use; trimming hands their memory back to the system.
    if (!event->spontaneous()) {
        clearRows();
        malloc_trim(0);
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
    m_listing = HistoryListing(history());
    // Failures are reported once the rows stand in the list, as the viewer still opens.
    std::exception_ptr showFailure;
    try {
        auto rowMemory = std::make_unique<HistoryRow::Batch>(m_listing.size());
        std::vector<std::unique_ptr<HistoryRow>> items = makeItems(*rowMemory);
        addItems(items);
        m_rowMemory = std::move(rowMemory);
    } catch (...) {
        showFailure = std::current_exception();
    }
    if (m_listing.isNumbered())
        NumberRows();
    for (const std::exception_ptr &failure :
        { m_listing.loadFailure(), showFailure, m_listing.orderFailure() }) {
        if (failure)
            ApplicationErrorBox::run([&] { std::rethrow_exception(failure); });
    }
}

std::vector<std::unique_ptr<HistoryRow>> TFrmHistorial::makeItems(HistoryRow::Batch &rowMemory)
{
    std::vector<std::unique_ptr<HistoryRow>> items;
    items.reserve(m_listing.size());
    {
        const HistoryRow::Filling filling(rowMemory);
        for (size_t position = 0; position < m_listing.size(); ++position) {
            const HistoryListing::Row &row = m_listing.row(position);
            items.push_back(std::make_unique<HistoryRow>(row.name, row.intentos, row.tiempo));
        }
    }
    // The row table goes once the items are made, before the list takes them.
    m_listing.releaseRows();
    return items;
}

void TFrmHistorial::addItems(std::vector<std::unique_ptr<HistoryRow>> &items)
{
    QList<QTreeWidgetItem *> list;
    list.reserve(qsizetype(items.size()));
    for (std::unique_ptr<HistoryRow> &item : items)
        list.append(item.release());
    LstHistorial->addTopLevelItems(list);
    if (LstHistorial->topLevelItemCount() > 0)
        BtnBorrarHistorial->setEnabled(true);
}

void TFrmHistorial::NumberRows()
{
    for (int index = 0; index < LstHistorial->topLevelItemCount(); ++index)
        static_cast<HistoryRow *>(LstHistorial->topLevelItem(index))->setRank(index + 1);
    LstHistorial->viewport()->update();
}

void TFrmHistorial::PopupMenu1Popup()
{
    Eliminarregistroseleccionado1->setEnabled(!LstHistorial->selectedItems().isEmpty());
}

void TFrmHistorial::LstHistorialKeyDown(int Key)
{
    if (Key == Qt::Key_Delete && !LstHistorial->selectedItems().isEmpty())
        Eliminarregistroseleccionado1Click();
}

void TFrmHistorial::Eliminarregistroseleccionado1Click()
{
    if (!m_asker(this, QString::fromLatin1(DeleteQuestion)))
        return;
    ApplicationErrorBox::run([this] {
        const HistoryFile history = this->history();
        const HistoryFile::ChangeLock lock = history.lockForChange();
        MemIniFile copy = history.load();
        const QList<QTreeWidgetItem *> selected = LstHistorial->selectedItems();
        if (!selected.isEmpty()) {
            copy.EraseSection(selected.first()->text(HistoryRow::ColumnName));
            delete selected.first();
            // The list would select the next row by itself, and a second Delete would erase
            // a result the player never chose.
            LstHistorial->clearSelection();
        }
        if (LstHistorial->topLevelItemCount() == 0)
            BtnBorrarHistorial->setEnabled(false);
        copy.UpdateFile();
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
