#include "TFrmHistorial.h"

#include "history/HistoryRanking.h"
#include "history/HistoryRow.h"
#include "platform/forms/ApplicationErrorBox.h"
#include "platform/forms/FormStyle.h"

#include <QAction>
#include <QHeaderView>
#include <QKeyEvent>
#include <QShowEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeWidget>

#include <algorithm>
#include <exception>
#include <malloc.h>
#include <memory>
#include <numeric>
#include <stdexcept>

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
    , m_history(historyFolder)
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
    m_shownTexts.clear();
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
    if (!m_history.exists())
        return;
    // Failures are reported once the rows stand in the list, as the viewer still opens.
    std::unique_ptr<HistoryRow::Batch> rowMemory;
    std::vector<std::unique_ptr<HistoryRow>> rows;
    std::exception_ptr loadFailure;
    std::exception_ptr orderFailure;
    try {
        HistoryFile::Listing listing = m_history.readListing();
        std::vector<size_t> order;
        try {
            order = rankedOrder(listing);
        } catch (...) {
            orderFailure = std::current_exception();
            order.resize(listing.rows.size());
            std::iota(order.begin(), order.end(), size_t(0));
        }
        rowMemory = std::make_unique<HistoryRow::Batch>(order.size());
        const HistoryRow::Filling filling(*rowMemory);
        rows = makeRows(listing, order);
        m_shownTexts = std::move(listing.texts);
    } catch (...) {
        loadFailure = std::current_exception();
    }
    addRows(rows);
    m_rowMemory = std::move(rowMemory);
    if (!orderFailure)
        NumberRows();
    for (const std::exception_ptr &failure : { loadFailure, orderFailure }) {
        if (failure)
            ApplicationErrorBox::run([&] { std::rethrow_exception(failure); });
    }
}

void TFrmHistorial::addRows(std::vector<std::unique_ptr<HistoryRow>> &rows)
{
    QList<QTreeWidgetItem *> items;
    items.reserve(qsizetype(rows.size()));
    for (std::unique_ptr<HistoryRow> &row : rows)
        items.append(row.release());
    LstHistorial->addTopLevelItems(items);
    if (LstHistorial->topLevelItemCount() > 0)
        BtnBorrarHistorial->setEnabled(true);
}

std::vector<size_t> TFrmHistorial::rankedOrder(const HistoryFile::Listing &listing)
{
    // The rows are ordered before they exist, whose own sort and change signals in the list
    // cost a linear search per row; made in their final order, they also lie in memory in the
    // order the list walks them. Each text is converted once, up front, so a bad one throws
    // before anything is ordered; the order is then that of LstHistorialCompare.
    //
    // Each row is one key: its number, made unsigned, in the high half and its position in the
    // low half, so a plain sort of 8-byte keys orders by number and keeps file order among
    // equal numbers.
    constexpr int HalfBits = 32;
    constexpr std::uint64_t LowHalf = (std::uint64_t(1) << HalfBits) - 1;
    constexpr std::uint32_t SignBit = std::uint32_t(1) << (HalfBits - 1);
    if (listing.rows.size() > LowHalf)
        throw std::length_error("too many entries to order");
    std::vector<std::uint64_t> keys(listing.rows.size());
    for (size_t index = 0; index < keys.size(); ++index) {
        const auto number = std::uint32_t(HistoryRanking::toInteger(listing.rows[index].intentos));
        keys[index] = (std::uint64_t(number ^ SignBit) << HalfBits) | index;
    }
    std::sort(keys.begin(), keys.end());
    std::vector<size_t> order;
    order.reserve(keys.size());
    for (const std::uint64_t key : keys)
        order.push_back(size_t(key & LowHalf));
    return order;
}

std::vector<std::unique_ptr<HistoryRow>> TFrmHistorial::makeRows(
    const HistoryFile::Listing &listing, const std::vector<size_t> &order)
{
    std::vector<std::unique_ptr<HistoryRow>> rows;
    rows.reserve(order.size());
    for (const size_t index : order) {
        const HistoryFile::Listing::Row &row = listing.rows[index];
        rows.push_back(std::make_unique<HistoryRow>(row.name, row.intentos, row.tiempo));
    }
    return rows;
}

int TFrmHistorial::LstHistorialCompare(const QTreeWidgetItem *Item1, const QTreeWidgetItem *Item2)
{
    const auto failedAttempts = [](const QTreeWidgetItem *item) {
        if (item->type() == QTreeWidgetItem::UserType)
            return static_cast<const HistoryRow *>(item)->failedAttempts();
        return HistoryRanking::toInteger(item->text(HistoryRow::ColumnFailedAttempts));
    };
    return HistoryRanking::compare(failedAttempts(Item1), failedAttempts(Item2));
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
        const HistoryFile::ChangeLock lock = m_history.lockForChange();
        MemIniFile copy = m_history.load();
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
    if (m_history.remove()) {
        clearRows();
        BtnBorrarHistorial->setEnabled(false);
    }
}
