#include "TFrmHistorial.h"

#include "history/HistoryRanking.h"
#include "history/HistoryRow.h"
#include "platform/ApplicationErrorBox.h"
#include "platform/FormStyle.h"

#include <QAction>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeWidget>

#include <algorithm>
#include <exception>
#include <memory>
#include <numeric>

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
    FormCreate();
}

TFrmHistorial::~TFrmHistorial()
{
    // The rows view the shown copy, and members go before child widgets do.
    clearRows();
}

void TFrmHistorial::clearRows()
{
    LstHistorial->clear();
    m_shownCopy.reset();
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
    FormShow();
}

void TFrmHistorial::hideEvent(QHideEvent *event)
{
    FixedDialog::hideEvent(event);
    // A closed viewer lets go of the loaded copy, large with a large history: every showing
    // loads the file anew. A window that is only minimised keeps its rows.
    if (!event->spontaneous())
        clearRows();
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
        rows = makeRows(listing, order);
        m_shownCopy = std::move(listing.copy);
    } catch (...) {
        loadFailure = std::current_exception();
    }
    addRows(rows);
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

namespace {

QString rawString(QStringView text)
{
    return text.isNull() ? QString() : QString::fromRawData(text.data(), text.size());
}

} // namespace

std::vector<size_t> TFrmHistorial::rankedOrder(const HistoryFile::Listing &listing)
{
    // The rows are ordered before they exist, whose own sort and change signals in the list
    // cost a linear search per row; made in their final order, they also lie in memory in the
    // order the list walks them. Each text is converted once, up front, so a bad one throws
    // before anything is ordered; the sort then compares those numbers as LstHistorialCompare
    // does.
    std::vector<std::pair<std::int32_t, size_t>> ranked;
    ranked.reserve(listing.rows.size());
    for (size_t index = 0; index < listing.rows.size(); ++index)
        ranked.emplace_back(
            HistoryRanking::toInteger(rawString(listing.rows[index].intentos)), index);
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto &first, const auto &second) {
        return HistoryRanking::compare(first.first, second.first) < 0;
    });
    std::vector<size_t> order;
    order.reserve(ranked.size());
    for (const auto &entry : ranked)
        order.push_back(entry.second);
    return order;
}

std::vector<std::unique_ptr<HistoryRow>> TFrmHistorial::makeRows(
    const HistoryFile::Listing &listing, const std::vector<size_t> &order)
{
    std::vector<std::unique_ptr<HistoryRow>> rows;
    rows.reserve(order.size());
    for (const size_t index : order) {
        const HistoryFile::Listing::Row &row = listing.rows[index];
        rows.push_back(std::make_unique<HistoryRow>(
            rawString(row.name), rawString(row.intentos), rawString(row.tiempo)));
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
