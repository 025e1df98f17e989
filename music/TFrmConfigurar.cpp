#include "TFrmConfigurar.h"

#include "music/SongLibrary.h"
#include "platform/forms/ApplicationErrorBox.h"

#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QShowEvent>

namespace {

constexpr int ClientWidth = 273;
constexpr int ClientHeight = 217;
constexpr QRect Label1Geometry { 8, 8, 43, 13 };
constexpr QRect ListGeometry { 8, 25, 257, 121 };
constexpr QRect StatusGeometry { 8, 151, 257, 25 };
constexpr QRect PlayGeometry { 109, 183, 75, 25 };
constexpr QRect CancelGeometry { 190, 183, 75, 25 };
constexpr int ListRowHeight = 13;

const QString Title = QStringLiteral("Select Song");
const QString Label1Caption = QStringLiteral("Song list:");
const QString ListName = QStringLiteral("Song list");
const QString PlayCaption = QStringLiteral("Play");
const QString CancelCaption = QStringLiteral("Cancel");

} // namespace

TFrmConfigurar::TFrmConfigurar(SongLibrary &library, QWidget *parent)
    : FixedDialog(ClientWidth, ClientHeight, parent)
    , m_library(library)
{
    buildLayout();
    ApplicationErrorBox::run([this] { FormCreate(); });
}

void TFrmConfigurar::buildLayout()
{

    Label1 = new QLabel(Label1Caption, this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(Label1Geometry);
    // Sized to its text: this desktop's font may be wider than the one the layout was made for.
    Label1->adjustSize();

    LstBoxCanciones = new QListWidget(this);
    LstBoxCanciones->setObjectName(QStringLiteral("LstBoxCanciones"));
    LstBoxCanciones->setGeometry(ListGeometry);
    LstBoxCanciones->setSelectionMode(QAbstractItemView::SingleSelection);
    LstBoxCanciones->setUniformItemSizes(true);
    LstBoxCanciones->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    LstBoxCanciones->viewport()->installEventFilter(this);
    // A list takes no name from its label, so it is named for screen readers as well as tied
    // to the label; the caption has no mnemonic, so no shortcut comes with it.
    LstBoxCanciones->setAccessibleName(ListName);
    Label1->setBuddy(LstBoxCanciones);

    LblReproActual = new QLabel(this);
    LblReproActual->setObjectName(QStringLiteral("LblReproActual"));
    LblReproActual->setGeometry(StatusGeometry);
    LblReproActual->setWordWrap(true);
    LblReproActual->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // A song name is shown as written, never read as markup.
    LblReproActual->setTextFormat(Qt::PlainText);

    BtnEscuchar = new QPushButton(PlayCaption, this);
    BtnEscuchar->setObjectName(QStringLiteral("BtnEscuchar"));
    BtnEscuchar->setGeometry(PlayGeometry);
    BtnEscuchar->setDefault(true);
    connect(BtnEscuchar, &QPushButton::clicked, this, &TFrmConfigurar::BtnEscucharClick);

    Button2 = new QPushButton(CancelCaption, this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setGeometry(CancelGeometry);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);

    setTabOrder(LstBoxCanciones, BtnEscuchar);
    setTabOrder(BtnEscuchar, Button2);
}

void TFrmConfigurar::FormCreate()
{
    setWindowTitle(Title);
    m_library.LoadSongList();
    for (const QString &row : m_library.rows()) {
        auto *item = new QListWidgetItem(row, LstBoxCanciones);
        item->setSizeHint(QSize(ListGeometry.width(), ListRowHeight));
    }
    m_library.playRandomSong();
}

void TFrmConfigurar::setNowPlaying(const QString &text)
{
    LblReproActual->setText(text);
}

void TFrmConfigurar::showEvent(QShowEvent *event)
{
    if (!event->spontaneous())
        FormShow();
    FixedDialog::showEvent(event);
}

void TFrmConfigurar::FormShow()
{
    LstBoxCanciones->clearSelection();
    LstBoxCanciones->setCurrentRow(-1);
    LstBoxCanciones->setFocus();
}

void TFrmConfigurar::BtnEscucharClick()
{
    const QList<QListWidgetItem *> selected = LstBoxCanciones->selectedItems();
    const int row = selected.isEmpty() ? -1 : LstBoxCanciones->row(selected.first());
    m_library.playChosenRow(row);
    reject();
}

void TFrmConfigurar::LstBoxCancionesDblClick()
{
    BtnEscuchar->click();
}

bool TFrmConfigurar::eventFilter(QObject *watched, QEvent *event)
{
    const bool press
        = event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick;
    if (watched != LstBoxCanciones->viewport() || !press)
        return QDialog::eventFilter(watched, event);
    // Only the left button chooses: the right and middle buttons neither select a row, which
    // Play would then start unasked, nor play one with a double click.
    if (static_cast<QMouseEvent *>(event)->button() != Qt::LeftButton)
        return true;
    if (event->type() == QEvent::MouseButtonDblClick) {
        LstBoxCancionesDblClick();
        return true;
    }
    return false;
}
