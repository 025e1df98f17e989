#include "SongDialog.h"

#include "music/SongLibrary.h"
#include "music/UnplayableSongMessage.h"
#include "platform/forms/DialogControls.h"

#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QShowEvent>

namespace {

constexpr int ClientWidth = 273;
constexpr int ClientHeight = 217;
constexpr QRect CaptionGeometry { 8, 8, 43, 13 };
constexpr QRect ListGeometry { 8, 25, 257, 121 };
constexpr QRect StatusGeometry { 8, 151, 257, 25 };
constexpr QRect PlayGeometry { 109, 183, 75, 25 };
constexpr QRect CancelGeometry { 190, 183, 75, 25 };
constexpr int ListRowHeight = 13;

const QString Title = QStringLiteral("Select Song");
const QString Caption = QStringLiteral("Song list:");
const QString ListName = QStringLiteral("Song list");
const QString PlayCaption = QStringLiteral("Play");
const QString CancelCaption = QStringLiteral("Cancel");

} // namespace

SongDialog::SongDialog(SongLibrary &library, QWidget *parent)
    : FixedDialog(ClientWidth, ClientHeight, parent)
    , m_library(library)
{
    buildLayout();
    setWindowTitle(Title);
    listSongs();
}

void SongDialog::buildLayout()
{
    using namespace DialogControls;
    m_songListCaption = addLabel(this, "Label1", Caption, CaptionGeometry);
    // Sized to its text: this desktop's font may be wider than the one the layout was made for.
    m_songListCaption->adjustSize();

    songList = new QListWidget(this);
    songList->setObjectName(QStringLiteral("LstBoxCanciones"));
    songList->setGeometry(scale().rect(ListGeometry));
    songList->setSelectionMode(QAbstractItemView::SingleSelection);
    songList->setUniformItemSizes(true);
    songList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    songList->viewport()->installEventFilter(this);
    // A list takes no name from its label, so it is named for screen readers as well as tied
    // to the label; the caption has no mnemonic, so no shortcut comes with it.
    songList->setAccessibleName(ListName);
    m_songListCaption->setBuddy(songList);

    nowPlayingLabel = addLabel(this, "LblReproActual", QString(), StatusGeometry);
    nowPlayingLabel->setWordWrap(true);
    nowPlayingLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // A song name is shown as written, never read as markup.
    nowPlayingLabel->setTextFormat(Qt::PlainText);

    playButton = addButton(this, "BtnEscuchar", PlayCaption, PlayGeometry);
    playButton->setDefault(true);
    connect(playButton, &QPushButton::clicked, this, &SongDialog::playSelectedSong);

    m_cancelButton = addButton(this, "Button2", CancelCaption, CancelGeometry);
    connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);

    setTabOrder(songList, playButton);
    setTabOrder(playButton, m_cancelButton);
}

void SongDialog::listSongs()
{
    for (const QString &row : m_library.rows()) {
        auto *item = new QListWidgetItem(row, songList);
        item->setSizeHint(scale().size(QSize(ListGeometry.width(), ListRowHeight)));
    }
}

void SongDialog::setNowPlaying(const QString &text)
{
    nowPlayingLabel->setText(text);
}

void SongDialog::showEvent(QShowEvent *event)
{
    if (!event->spontaneous())
        clearChoice();
    FixedDialog::showEvent(event);
}

void SongDialog::clearChoice()
{
    songList->clearSelection();
    songList->setCurrentRow(-1);
    songList->setFocus();
}

void SongDialog::playSelectedSong()
{
    const QList<QListWidgetItem *> selected = songList->selectedItems();
    const int row = selected.isEmpty() ? -1 : songList->row(selected.first());
    const SongLibrary::Refusal refusal = m_library.playChosenRow(row);
    reject();
    // Over the window the dialog came from, now that the dialog has closed.
    if (refusal)
        UnplayableSongMessage::show(parentWidget(), *refusal);
}

bool SongDialog::eventFilter(QObject *watched, QEvent *event)
{
    const bool press
        = event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick;
    if (watched != songList->viewport() || !press)
        return QDialog::eventFilter(watched, event);
    // Only the left button chooses: the right and middle buttons neither select a row, which
    // Play would then start unasked, nor play one with a double click.
    if (static_cast<QMouseEvent *>(event)->button() != Qt::LeftButton)
        return true;
    // A double click on a row acts as Play.
    if (event->type() == QEvent::MouseButtonDblClick) {
        playButton->click();
        return true;
    }
    return false;
}
