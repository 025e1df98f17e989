#include "TFrmPrincipal.h"

#include "ApplicationIcon.h"
#include "ApplicationState.h"
#include "BoardSurface.h"
#include "CardImage.h"
#include "PictureList.h"
#include "StatusLineFont.h"
#include "TFrmAbout.h"
#include "assets/FacePictures.h"
#include "game/StatusTexts.h"
#include "history/TFrmGuardarJuego.h"
#include "history/TFrmHistorial.h"
#include "music/TFrmConfigurar.h"
#include "platform/forms/ApplicationErrorBox.h"
#include "platform/forms/ClientFrame.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QStatusBar>
#include <QTimer>

namespace {

constexpr auto Title = "Brivando";
constexpr int HighestCardTag = 39;
constexpr int TickMilliseconds = 1000;

constexpr int Columns = 8;
constexpr int FirstCardOffset = 17;
constexpr int CardPitch = 89;

// The control number of the card at each tag, as the board was first laid out.
// clang-format off
constexpr std::array<int, GameState::CardCount> ControlNumbers {
    2, 3, 4, 5, 6, 7, 1, 36,
    8, 9, 10, 11, 12, 13, 32, 37,
    14, 15, 16, 17, 18, 19, 33, 38,
    20, 21, 22, 23, 24, 25, 34, 39,
    26, 27, 28, 29, 30, 31, 35, 40,
};
// clang-format on

struct PanelLayout
{
    int left;
    int width;
    Qt::Alignment alignment;
};
constexpr std::array<PanelLayout, 3> Panels { {
    { 0, 440, Qt::AlignRight | Qt::AlignVCenter },
    { 440, 130, Qt::AlignLeft | Qt::AlignVCenter },
    { 570, TFrmPrincipal::ClientWidth - 570, Qt::AlignLeft | Qt::AlignVCenter },
} };

// The room between a panel's bevel and its text, fixed so that the room left for the text is
// known when the font is chosen.
constexpr int PanelIndent = 3;

// The longest texts of real games, which the status line's font is chosen to hold whole: a
// finished game, 999 failed attempts (players rarely pass a few hundred) and 999:59. A longer
// text shrinks only its own panel's text.
constexpr int MostFailedAttemptsShown = 999;
constexpr int MostMinutesShown = 999;
constexpr int LastSecond = 59;

QStringList widestStatusTexts()
{
    return { StatusTexts::pairsFound(GameState::PairCount),
        StatusTexts::failedAttempts(MostFailedAttemptsShown),
        StatusTexts::elapsedTime(StatusTexts::clockText(MostMinutesShown, LastSecond)) };
}

QStringList facePictures()
{
    QStringList paths;
    for (int face = 0; face < GameState::PairCount; ++face)
        paths << QStringLiteral(":/faces/face%1.png").arg(face, 2, 10, QLatin1Char('0'));
    return paths;
}

CardGame::MouseButton gameButton(Qt::MouseButton button)
{
    switch (button) {
    case Qt::LeftButton:
        return CardGame::MouseButton::Left;
    case Qt::RightButton:
        return CardGame::MouseButton::Right;
    default:
        return CardGame::MouseButton::Middle;
    }
}

// What a screen reader says of a card: where it lies, counted from 1 as a player counts, and
// what it shows.
QString cardName(int tag, const QString &showing)
{
    return QStringLiteral("row %1, column %2, %3")
        .arg(tag / Columns + 1)
        .arg(tag % Columns + 1)
        .arg(showing);
}

QString faceName(int face)
{
    const std::string_view name = FacePictures.at(face).name;
    return QString::fromLatin1(name.data(), qsizetype(name.size()));
}

} // namespace

const QString TFrmPrincipal::HowToPlayText = QStringLiteral(
    "Just press left click with the mouse on two cards of the board to turn them and see if both "
    "match and then "
    "press right click. Repeat these same actions with other cards until you find all matches. Try "
    "to complete "
    "it in the shortest time possible and with the least amount of failed attempts.");

TFrmPrincipal::TFrmPrincipal(ApplicationState &app, QWidget *parent)
    : QMainWindow(parent)
    , m_app(app)
    , m_game(app.game, *this, app.random)
    , m_ImageList1(std::make_unique<PictureList>(facePictures(), BoardSurface::Green))
    , m_ImageList2(std::make_unique<PictureList>(
          QStringList { QStringLiteral(":/card_back.png"), QStringLiteral(":/found_marker.png") }))
{
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
        | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    ClientFrame::frameWhereNeeded(this);
    // The larger sizes follow the first frame (ProgramWindows).
    setWindowIcon(ApplicationIcon::upTo(ApplicationIcon::SmallSizesUpTo));
    createBoard();
    createStatusBar();
    createMenus();
    m_timer = new QTimer(this);
    m_timer->setInterval(TickMilliseconds);
    connect(m_timer, &QTimer::timeout, this, &TFrmPrincipal::Timer1Timer);
    m_timer->start();
    // Releases reach the widget that took the press, wherever the pointer is by then, so they
    // are caught on their way to any widget of this window and routed by where they happen.
    qApp->installEventFilter(this);
    ApplicationErrorBox::run([this] { FormCreate(); });
}

TFrmPrincipal::~TFrmPrincipal() = default;

void TFrmPrincipal::setDialogs(
    TFrmConfigurar *songDialog, TFrmGuardarJuego *resultDialog, TFrmHistorial *historyViewer)
{
    m_FrmConfigurar = songDialog;
    m_FrmGuardarJuego = resultDialog;
    m_FrmHistorial = historyViewer;
}

QWidget *TFrmPrincipal::board() const
{
    return centralWidget();
}

void TFrmPrincipal::createBoard()
{
    auto *surface = new BoardSurface(this);
    surface->setAccessibleName(QStringLiteral("Board"));
    for (int tag = 0; tag < GameState::CardCount; ++tag) {
        auto *card = new CardImage(tag, surface);
        card->setObjectName(QStringLiteral("Image%1").arg(ControlNumbers[tag]));
        card->move(FirstCardOffset + CardPitch * (tag % Columns),
            FirstCardOffset + CardPitch * (tag / Columns));
        connect(card, &CardImage::clicked, this, &TFrmPrincipal::Image1Click);
        m_cards[tag] = card;
    }
    setCentralWidget(surface);
}

void TFrmPrincipal::createStatusBar()
{
    auto *bar = new QStatusBar(this);
    bar->setObjectName(QStringLiteral("StatusBar1"));
    bar->setSizeGripEnabled(false);
    bar->setFixedHeight(StatusBarHeight);
    bar->setContentsMargins(0, 0, 0, 0);
    // The panels sit at fixed places, so they live in one container outside the bar's own
    // layout, which would add spacing around them.
    auto *panels = new QWidget(bar);
    panels->setGeometry(0, 0, ClientWidth, StatusBarHeight);
    for (int i = 0; i < int(Panels.size()); ++i) {
        auto *label = new QLabel(panels);
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        label->setAlignment(Panels[i].alignment);
        label->setIndent(PanelIndent);
        label->setGeometry(Panels[i].left, 0, Panels[i].width, StatusBarHeight);
        m_panels[i] = label;
    }
    setStatusBar(bar);
    fitStatusFont();
}

void TFrmPrincipal::fitStatusFont()
{
    const QStringList widest = widestStatusTexts();
    QList<StatusLineFont::Fit> texts;
    for (int i = 0; i < int(m_panels.size()); ++i)
        texts.append({ widest.at(i), m_panels[i]->contentsRect().width() - m_panels[i]->indent() });
    // The desktop's status-bar font, read from the application: when the desktop font changes,
    // this window hears of it before its status bar has taken the new font.
    const QFont desktop = QApplication::font(statusBar());
    const QFont font
        = StatusLineFont::fitting(desktop, texts, m_panels[0]->contentsRect().height());
    m_panels[0]->parentWidget()->setFont(font);
    for (QLabel *panel : m_panels)
        fitPanelText(panel);
}

void TFrmPrincipal::fitPanelText(QLabel *panel)
{
    const QFont line = panel->parentWidget()->font();
    const int room = panel->contentsRect().width() - panel->indent();
    if (QFontMetrics(line).horizontalAdvance(panel->text()) <= room) {
        // Back to the line's font once the text fits it again.
        if (panel->testAttribute(Qt::WA_SetFont))
            panel->setFont(QFont());
        return;
    }
    panel->setFont(
        StatusLineFont::fitting(line, { { panel->text(), room } }, panel->contentsRect().height()));
}

void TFrmPrincipal::changeEvent(QEvent *event)
{
    // A new desktop font: the status line fits its texts again.
    if (event->type() == QEvent::FontChange)
        fitStatusFont();
    QMainWindow::changeEvent(event);
}

void TFrmPrincipal::createMenus()
{
    const auto addItem = [this](QMenu *menu, const char *name, const char *caption,
                             void (TFrmPrincipal::*handler)()) {
        QAction *action = menu->addAction(QString::fromLatin1(caption));
        action->setObjectName(QString::fromLatin1(name));
        connect(action, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
        return action;
    };
    const auto addMenu = [this](const char *name, const char *caption) {
        QMenu *menu = menuBar()->addMenu(QString::fromLatin1(caption));
        menu->setObjectName(QString::fromLatin1(name));
        return menu;
    };

    QMenu *file = addMenu("Archivo1", "File");
    addItem(file, "Iniciarjuego1", "Start New Game", &TFrmPrincipal::Iniciarjuego1Click);
    file->addSeparator()->setObjectName(QStringLiteral("N1"));
    addItem(file, "Salir1", "Exit", &TFrmPrincipal::Salir1Click);

    QMenu *audio = addMenu("Canciones1", "Audio");
    addItem(audio, "Escucharreiniciarcancinpredeterminada1", "Play/Restart Default Song",
        &TFrmPrincipal::Escucharmdicadefondo1Click);
    addItem(audio, "Escucharcancinaleatorea1", "Play Random Song",
        &TFrmPrincipal::Escucharcancinaleatorea1Click);
    addItem(audio, "Detenermsica1", "Stop Song", &TFrmPrincipal::Detenermsica1Click);
    audio->addSeparator()->setObjectName(QStringLiteral("N2"));
    addItem(audio, "Elegircancin1", "Select Song...", &TFrmPrincipal::Elegircancin1Click);

    QMenu *history = addMenu("Historial1", "History");
    addItem(history, "Verhistorialdejugadas1", "View Game History...",
        &TFrmPrincipal::Verhistorialdejugadas1Click);

    QMenu *help = addMenu("Ayuda1", "Help");
    addItem(help, "HowToPlay1", "How To Play...", &TFrmPrincipal::HowToPlay1Click);
    help->addSeparator()->setObjectName(QStringLiteral("N3"));
    m_Acercade1 = addItem(help, "Acercade1", "Acercade1", &TFrmPrincipal::Acercade1Click);
}

void TFrmPrincipal::FormCreate()
{
    m_Acercade1->setText(QStringLiteral("About Brivando..."));
    // The whole board and status bar stay visible under any frame: the client area is fixed
    // and the window manager adds its frame around it (or the window's own frame, where it
    // draws one, sits above it).
    const QMargins frame = contentsMargins();
    setFixedSize(ClientWidth + frame.left() + frame.right(),
        frame.top() + menuBar()->sizeHint().height() + ClientHeight + frame.bottom());
    // The title is the application's name; no display name is set, as Qt would add it to
    // every dialog's title.
    setWindowTitle(QString::fromLatin1(Title));
    m_app.game.NumRegistros = HighestCardTag;
    m_game.StartNewGame();
}

void TFrmPrincipal::StartNewGame()
{
    ApplicationErrorBox::run([this] { m_game.StartNewGame(); });
}

void TFrmPrincipal::Image1Click(int tag)
{
    ApplicationErrorBox::run([this, tag] { m_game.Image1Click(tag); });
}

void TFrmPrincipal::Image1MouseUp(Qt::MouseButton button)
{
    ApplicationErrorBox::run([this, button] { m_game.Image1MouseUp(gameButton(button)); });
}

void TFrmPrincipal::Timer1Timer()
{
    ApplicationErrorBox::run([this] { m_game.Timer1Timer(); });
}

void TFrmPrincipal::closeEvent(QCloseEvent *event)
{
    FormClose();
    event->accept();
}

bool TFrmPrincipal::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonRelease && watched->isWidgetType()
        && static_cast<QWidget *>(watched)->window() == this)
        return routeRelease(*static_cast<QMouseEvent *>(event));
    return QMainWindow::eventFilter(watched, event);
}

bool TFrmPrincipal::routeRelease(const QMouseEvent &release)
{
    // A left release completes a card's click where it was pressed, and the game acts on no
    // left release.
    if (release.button() == Qt::LeftButton)
        return false;
    // Over a card or the bare board between them the release settles; over the status bar,
    // the menu bar or outside the window it does nothing.
    const QWidget *under = QApplication::widgetAt(release.globalPosition().toPoint());
    if (under && (under == board() || board()->isAncestorOf(under)))
        Image1MouseUp(release.button());
    return true;
}

void TFrmPrincipal::FormClose()
{
    ApplicationErrorBox::run([this] { m_app.songLibrary.DetenerReproduccion(); });
}

void TFrmPrincipal::Salir1Click()
{
    close();
}

void TFrmPrincipal::Iniciarjuego1Click()
{
    StartNewGame();
}

void TFrmPrincipal::Escucharmdicadefondo1Click()
{
    ApplicationErrorBox::run([this] { m_app.songLibrary.playDefaultSong(); });
}

void TFrmPrincipal::Escucharcancinaleatorea1Click()
{
    ApplicationErrorBox::run([this] { m_app.songLibrary.playRandomSong(); });
}

void TFrmPrincipal::Detenermsica1Click()
{
    ApplicationErrorBox::run([this] { m_app.songLibrary.DetenerReproduccion(); });
}

void TFrmPrincipal::Elegircancin1Click()
{
    ApplicationErrorBox::run([this] {
        if (!m_FrmConfigurar)
            return;
        if (const std::optional<QString> text = m_app.songLibrary.nowPlayingText())
            m_FrmConfigurar->setNowPlaying(*text);
        m_FrmConfigurar->exec();
    });
}

void TFrmPrincipal::Verhistorialdejugadas1Click()
{
    ApplicationErrorBox::run([this] { showHistoryViewer(); });
}

void TFrmPrincipal::HowToPlay1Click()
{
    ApplicationErrorBox::run([this] {
        QMessageBox box(QMessageBox::Information, QStringLiteral("How To Play"), HowToPlayText,
            QMessageBox::Ok, this);
        ClientFrame::frameWhereNeeded(&box);
        box.exec();
    });
}

void TFrmPrincipal::Acercade1Click()
{
    ApplicationErrorBox::run([this] {
        // A fresh dialog each time, released even when showing it fails.
        std::unique_ptr<TFrmAbout> FrmAbout(new TFrmAbout(this));
        FrmAbout->exec();
    });
}

void TFrmPrincipal::showFromList(const PictureList &list, int index, int tag)
{
    CardImage *card = m_cards.at(tag);
    // Nothing of what the card showed before shows through: every card showing a picture
    // shares one copy of it.
    const QPixmap picture = list.pictureOver(index, CardImage::Blank, card->devicePixelRatioF());
    if (!picture.isNull())
        card->setBitmap(picture);
}

void TFrmPrincipal::showBack(int tag)
{
    m_cards.at(tag)->clearPicture();
    showFromList(*m_ImageList2, 0, tag);
    m_cards.at(tag)->setAccessibleName(cardName(tag, QStringLiteral("face down")));
    m_cards.at(tag)->setShowing(CardImage::Showing::Back);
    m_cards.at(tag)->repaint();
}

void TFrmPrincipal::showFace(int tag, int face, Repaint repaint)
{
    showFromList(*m_ImageList1, face, tag);
    m_cards.at(tag)->setAccessibleName(cardName(tag, faceName(face)));
    m_cards.at(tag)->setShowing(CardImage::Showing::Face);
    if (repaint == Repaint::Now)
        m_cards.at(tag)->repaint();
    else
        m_cards.at(tag)->update();
}

void TFrmPrincipal::showFoundMarker(int tag)
{
    m_cards.at(tag)->clearPicture();
    showFromList(*m_ImageList2, 1, tag);
    m_cards.at(tag)->setAccessibleName(cardName(tag, QStringLiteral("found")));
    m_cards.at(tag)->setShowing(CardImage::Showing::FoundMarker);
    m_cards.at(tag)->repaint();
}

void TFrmPrincipal::setStatusText(int panel, const QString &text)
{
    QLabel *label = m_panels.at(panel);
    label->setText(text);
    fitPanelText(label);
}

void TFrmPrincipal::stopClock()
{
    m_timer->stop();
}

void TFrmPrincipal::startClock()
{
    m_timer->start();
}

int TFrmPrincipal::faceCount() const
{
    return m_ImageList1->Count();
}

void TFrmPrincipal::processPendingEvents()
{
    QCoreApplication::processEvents();
}

void TFrmPrincipal::setResultTexts(const QString &failedAttempts, const QString &elapsedTime)
{
    if (m_FrmGuardarJuego)
        m_FrmGuardarJuego->setResultTexts(failedAttempts, elapsedTime);
}

void TFrmPrincipal::showResultDialog()
{
    if (m_FrmGuardarJuego)
        m_FrmGuardarJuego->exec();
}

void TFrmPrincipal::showHistoryViewer()
{
    if (m_FrmHistorial)
        m_FrmHistorial->exec();
}
