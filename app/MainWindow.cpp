#include "MainWindow.h"

#include "AboutDialog.h"
#include "ApplicationIcon.h"
#include "ApplicationState.h"
#include "BoardSurface.h"
#include "CardImage.h"
#include "PictureList.h"
#include "SpokenChanges.h"
#include "StatusLineFont.h"
#include "StatusLineLayout.h"
#include "assets/FacePictures.h"
#include "game/FinishedGame.h"
#include "game/StatusTexts.h"
#include "history/HistoryViewer.h"
#include "history/ResultDialog.h"
#include "music/SongDialog.h"
#include "music/UnplayableSongMessage.h"
#include "platform/forms/Announcer.h"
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
constexpr auto AboutCaption = "About Brivando...";
constexpr int TickMilliseconds = 1000;

// The pictures of the card back and the found marker in their list.
constexpr int BackPicture = 0;
constexpr int FoundMarkerPicture = 1;

constexpr int Columns = 8;
constexpr int FirstCardOffset = 17;
constexpr int CardPitch = 89;

// The number in each card's object name, by tag. The numbers do not run by rows and columns,
// so they are listed whole.
// clang-format off
constexpr std::array<int, GameState::CardCount> ControlNumbers {
    2, 3, 4, 5, 6, 7, 1, 36,
    8, 9, 10, 11, 12, 13, 32, 37,
    14, 15, 16, 17, 18, 19, 33, 38,
    20, 21, 22, 23, 24, 25, 34, 39,
    26, 27, 28, 29, 30, 31, 35, 40,
};
// clang-format on

constexpr std::array<Qt::Alignment, 3> PanelAlignments { Qt::AlignRight | Qt::AlignVCenter,
    Qt::AlignLeft | Qt::AlignVCenter, Qt::AlignLeft | Qt::AlignVCenter };
// The panels' classic widths; the last reaches the right edge.
constexpr StatusLineLayout::Widths ClassicPanelWidths { 440, 130, MainWindow::ClientWidth - 570 };

// The room between a panel's bevel and its text, fixed so that the room left for the text is
// known when the font is chosen.
constexpr int PanelIndent = 3;

// The longest texts of real games, which the status line's font is chosen to hold whole: a
// finished game, 999 failed attempts (players rarely pass a few hundred) and 999:59. A longer
// text shrinks only its own panel's text.
constexpr int MostFailedAttemptsShown = 999;
constexpr int MostMinutesShown = 999;
constexpr int LastSecond = 59;

StatusLineLayout::Texts widestStatusTexts()
{
    return { StatusTexts::pairsFound(GameState::PairCount),
        StatusTexts::failedAttempts(MostFailedAttemptsShown),
        StatusTexts::elapsedTime(StatusTexts::clockText(MostMinutesShown, LastSecond)) };
}

QStringList facePicturePaths()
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

QStringList faceNames()
{
    QStringList names;
    for (const FacePicture &face : FacePictures)
        names << QString::fromLatin1(face.name.data(), qsizetype(face.name.size()));
    return names;
}

} // namespace

const QString MainWindow::HowToPlayText = QStringLiteral(
    "Just press left click with the mouse on two cards of the board to turn them and see if both "
    "match and then "
    "press right click. Repeat these same actions with other cards until you find all matches. Try "
    "to complete "
    "it in the shortest time possible and with the least amount of failed attempts.");

MainWindow::MainWindow(ApplicationState &app, QWidget *parent)
    : QMainWindow(parent)
    , m_app(app)
    , m_game(app.game, *this, app.random)
    , m_facePictures(std::make_unique<PictureList>(facePicturePaths(), BoardSurface::Green))
    , m_backAndMarker(std::make_unique<PictureList>(
          QStringList { QStringLiteral(":/card_back.png"), QStringLiteral(":/found_marker.png") }))
    , m_faceNames(faceNames())
{
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
        | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    ClientFrame::frameWhereNeeded(this);
    // The larger sizes follow the first frame (ProgramWindows).
    setWindowIcon(ApplicationIcon::upTo(ApplicationIcon::SmallSizesUpTo));
    createBoard();
    createStatusBar();
    createMenus();
    m_clock = new QTimer(this);
    m_clock->setObjectName(QStringLiteral("Timer1"));
    m_clock->setInterval(TickMilliseconds);
    connect(m_clock, &QTimer::timeout, this, &MainWindow::advanceClock);
    m_clock->start();
    // Releases reach the widget that took the press, wherever the pointer is by then, so they
    // are caught on their way to any widget of this window and routed by where they happen.
    qApp->installEventFilter(this);
    setTitleAndSize();
    // The deal draws from every card of the board.
    m_app.game.HighestCardTag = GameState::CardCount - 1;
    startNewGame();
}

MainWindow::~MainWindow() = default;

void MainWindow::setDialogs(
    SongDialog *songDialog, ResultDialog *resultDialog, HistoryViewer *historyViewer)
{
    m_songDialog = songDialog;
    m_resultDialog = resultDialog;
    m_historyViewer = historyViewer;
}

QWidget *MainWindow::board() const
{
    return centralWidget();
}

void MainWindow::createBoard()
{
    auto *surface = new BoardSurface(this);
    surface->setAccessibleName(QStringLiteral("Board"));
    for (int tag = 0; tag < GameState::CardCount; ++tag) {
        auto *card = new CardImage(tag, surface);
        card->setObjectName(QStringLiteral("Image%1").arg(ControlNumbers[tag]));
        card->move(FirstCardOffset + CardPitch * (tag % Columns),
            FirstCardOffset + CardPitch * (tag / Columns));
        connect(card, &CardImage::clicked, this, &MainWindow::turnCard);
        connect(
            card, &CardImage::settleRequested, this, [this] { settleAttempt(Qt::RightButton); });
        m_cards[tag] = card;
    }
    setCentralWidget(surface);
}

void MainWindow::createStatusBar()
{
    auto *bar = new QStatusBar(this);
    bar->setObjectName(QStringLiteral("StatusBar1"));
    bar->setSizeGripEnabled(false);
    bar->setContentsMargins(0, 0, 0, 0);
    // The panels sit at fixed places, so they live in one container outside the bar's own
    // layout, which would add spacing around them.
    auto *panels = new QWidget(bar);
    for (int i = 0; i < int(m_panels.size()); ++i) {
        auto *label = new QLabel(panels);
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        label->setAlignment(PanelAlignments[i]);
        label->setIndent(PanelIndent);
        m_panels[i] = label;
    }
    m_announcer = new Announcer(bar);
    setStatusBar(bar);
    layOutStatusLine();
}

void MainWindow::layOutStatusLine()
{
    const int frame = m_panels[0]->frameWidth();
    const StatusLineLayout::Classic classic { ClassicPanelWidths, StatusBarHeight,
        2 * frame + PanelIndent, 2 * frame };
    // The desktop's status-bar font, read from the application: when the desktop font changes,
    // this window hears of it before its status bar has taken the new font.
    const StatusLineLayout layout
        = StatusLineLayout::fitting(QApplication::font(statusBar()), widestStatusTexts(), classic);
    statusBar()->setFixedHeight(layout.height);
    QWidget *panels = m_panels[0]->parentWidget();
    panels->setGeometry(0, 0, ClientWidth, layout.height);
    panels->setFont(layout.font);
    int left = 0;
    for (int i = 0; i < int(m_panels.size()); ++i) {
        m_panels[i]->setGeometry(left, 0, layout.widths[i], layout.height);
        left += layout.widths[i];
    }
    for (QLabel *panel : m_panels)
        fitPanelText(panel);
}

void MainWindow::fitPanelText(QLabel *panel)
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

void MainWindow::changeEvent(QEvent *event)
{
    // A new desktop font: the status line fits its texts again, and the menus and the status
    // line take their new heights beside the board.
    if (event->type() == QEvent::FontChange) {
        layOutStatusLine();
        fixSize();
    }
    QMainWindow::changeEvent(event);
}

void MainWindow::createMenus()
{
    // A command that opens a dialog runs once whatever chose it has had its answer: the
    // dialog runs until the player closes it, and a screen reader that chose the item would
    // otherwise wait on it.
    enum class Opens
    {
        Nothing,
        Dialog
    };
    const auto addItem = [this](QMenu *menu, const char *name, const char *caption,
                             void (MainWindow::*handler)(), Opens opens = Opens::Nothing) {
        QAction *action = menu->addAction(QString::fromLatin1(caption));
        action->setObjectName(QString::fromLatin1(name));
        connect(
            action, &QAction::triggered, this, [this, handler] { (this->*handler)(); },
            opens == Opens::Dialog ? Qt::QueuedConnection : Qt::AutoConnection);
        return action;
    };
    const auto addMenu = [this](const char *name, const char *caption) {
        QMenu *menu = menuBar()->addMenu(QString::fromLatin1(caption));
        menu->setObjectName(QString::fromLatin1(name));
        return menu;
    };

    menuBar()->setObjectName(QStringLiteral("MainMenu1"));
    QMenu *file = addMenu("Archivo1", "File");
    addItem(file, "Iniciarjuego1", "Start New Game", &MainWindow::startNewGame);
    file->addSeparator()->setObjectName(QStringLiteral("N1"));
    addItem(file, "Salir1", "Exit", &MainWindow::exitProgram);

    QMenu *audio = addMenu("Canciones1", "Audio");
    addItem(audio, "Escucharreiniciarcancinpredeterminada1", "Play/Restart Default Song",
        &MainWindow::playDefaultSong);
    addItem(audio, "Escucharcancinaleatorea1", "Play Random Song", &MainWindow::playRandomSong);
    addItem(audio, "Detenermsica1", "Stop Song", &MainWindow::stopSong);
    audio->addSeparator()->setObjectName(QStringLiteral("N2"));
    addItem(audio, "Elegircancin1", "Select Song...", &MainWindow::chooseSong, Opens::Dialog);

    QMenu *history = addMenu("Historial1", "History");
    addItem(history, "Verhistorialdejugadas1", "View Game History...", &MainWindow::viewHistory,
        Opens::Dialog);

    QMenu *help = addMenu("Ayuda1", "Help");
    addItem(help, "HowToPlay1", "How To Play...", &MainWindow::showHowToPlay, Opens::Dialog);
    help->addSeparator()->setObjectName(QStringLiteral("N3"));
    addItem(help, "Acercade1", AboutCaption, &MainWindow::showAbout, Opens::Dialog);
}

void MainWindow::setTitleAndSize()
{
    fixSize();
    // The title is the application's name; no display name is set, as Qt would add it to
    // every dialog's title.
    setWindowTitle(QString::fromLatin1(Title));
}

void MainWindow::fixSize()
{
    // The whole board and status bar stay visible under any frame: the client area is fixed
    // and the window manager adds its frame around it (or the window's own frame, where it
    // draws one, sits above it).
    const QMargins frame = contentsMargins();
    setFixedSize(ClientWidth + frame.left() + frame.right(),
        frame.top() + menuBar()->sizeHint().height() + BoardHeight + statusBar()->height()
            + frame.bottom());
}

void MainWindow::startNewGame()
{
    ApplicationErrorBox::run([this] {
        m_game.startNewGame();
        m_announcer->announce(SpokenChanges::ofNewGame(m_app.game));
    });
}

void MainWindow::turnCard(int tag)
{
    rememberGameBefore();
    ApplicationErrorBox::run([this, tag] { m_game.turnCard(tag); });
    announceChanges();
}

void MainWindow::settleAttempt(Qt::MouseButton button)
{
    rememberGameBefore();
    ApplicationErrorBox::run([this, button] { m_game.settleAttempt(gameButton(button)); });
    announceChanges();
}

void MainWindow::rememberGameBefore()
{
    m_gameBefore = m_app.game;
}

void MainWindow::announceChanges()
{
    if (!m_gameBefore)
        return;
    const GameState before = *std::exchange(m_gameBefore, std::nullopt);
    m_announcer->announce(SpokenChanges::ofAction(before, m_app.game, m_faceNames));
}

void MainWindow::advanceClock()
{
    ApplicationErrorBox::run([this] { m_game.advanceClock(); });
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // The music ends with the window, before the program does.
    stopSong();
    event->accept();
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonRelease && watched->isWidgetType()
        && static_cast<QWidget *>(watched)->window() == this)
        return routeRelease(*static_cast<QMouseEvent *>(event));
    return QMainWindow::eventFilter(watched, event);
}

bool MainWindow::routeRelease(const QMouseEvent &release)
{
    // A left release completes a card's click where it was pressed, and the game acts on no
    // left release.
    if (release.button() == Qt::LeftButton)
        return false;
    // Over a card or the bare board between them the release settles; over the status bar,
    // the menu bar or outside the window it does nothing.
    const QWidget *under = QApplication::widgetAt(release.globalPosition().toPoint());
    if (under && (under == board() || board()->isAncestorOf(under)))
        settleAttempt(release.button());
    return true;
}

void MainWindow::exitProgram()
{
    close();
}

void MainWindow::playDefaultSong()
{
    ApplicationErrorBox::run([this] { tellWhyNotPlaying(m_app.songLibrary.playDefaultSong()); });
}

void MainWindow::playRandomSong()
{
    ApplicationErrorBox::run([this] { tellWhyNotPlaying(m_app.songLibrary.playRandomSong()); });
}

void MainWindow::tellWhyNotPlaying(const std::optional<QString> &refusal)
{
    if (refusal)
        UnplayableSongMessage::show(this, *refusal);
}

void MainWindow::stopSong()
{
    ApplicationErrorBox::run([this] { m_app.songLibrary.stopSong(); });
}

void MainWindow::chooseSong()
{
    ApplicationErrorBox::run([this] {
        if (!m_songDialog)
            return;
        if (const std::optional<QString> text = m_app.songLibrary.nowPlayingText())
            m_songDialog->setNowPlaying(*text);
        m_songDialog->exec();
    });
}

void MainWindow::viewHistory()
{
    ApplicationErrorBox::run([this] { showHistoryViewer(); });
}

void MainWindow::showHowToPlay()
{
    ApplicationErrorBox::run([this] {
        QMessageBox box(QMessageBox::Information, QStringLiteral("How To Play"), HowToPlayText,
            QMessageBox::Ok, this);
        ClientFrame::frameWhereNeeded(&box);
        box.exec();
    });
}

void MainWindow::showAbout()
{
    ApplicationErrorBox::run([this] {
        // A fresh dialog each time, released even when showing it fails.
        const auto about = std::make_unique<AboutDialog>(this);
        about->exec();
    });
}

void MainWindow::showFromList(const PictureList &list, int index, int tag)
{
    CardImage *card = m_cards.at(tag);
    // Nothing of what the card showed before shows through: every card showing a picture
    // shares one copy of it.
    const QPixmap picture = list.pictureOver(index, CardImage::Blank, card->devicePixelRatioF());
    if (!picture.isNull())
        card->setBitmap(picture);
}

void MainWindow::tellScreenReaders(int tag, CardImage::Standing standing)
{
    CardImage *card = m_cards.at(tag);
    const QString name = cardName(tag, standing);
    // Only what changes is sent: when the finished game shows every face, a burst of events
    // would make a screen reader drop the announcement of the last pair as a flood.
    if (card->accessibleName() != name)
        card->setAccessibleName(name);
    card->setStanding(standing);
}

QString MainWindow::cardName(int tag, CardImage::Standing standing) const
{
    const QString face = m_faceNames.value(m_app.game.Board.at(tag).Face);
    switch (standing) {
    case CardImage::Standing::FaceDown:
        return SpokenChanges::faceDownName(tag);
    case CardImage::Standing::Turned:
        return SpokenChanges::turnedName(tag, face);
    case CardImage::Standing::Found:
        return SpokenChanges::foundName(tag, face);
    }
    return QString();
}

void MainWindow::showBack(int tag)
{
    m_cards.at(tag)->clearPicture();
    showFromList(*m_backAndMarker, BackPicture, tag);
    tellScreenReaders(tag, CardImage::Standing::FaceDown);
    m_cards.at(tag)->repaint();
}

void MainWindow::showFace(int tag, int face, Repaint repaint)
{
    showFromList(*m_facePictures, face, tag);
    // The finished game shows every face, and every card is found.
    tellScreenReaders(
        tag, m_app.game.GameFinished ? CardImage::Standing::Found : CardImage::Standing::Turned);
    if (repaint == Repaint::Now)
        m_cards.at(tag)->repaint();
    else
        m_cards.at(tag)->update();
}

void MainWindow::showFoundMarker(int tag)
{
    m_cards.at(tag)->clearPicture();
    showFromList(*m_backAndMarker, FoundMarkerPicture, tag);
    tellScreenReaders(tag, CardImage::Standing::Found);
    m_cards.at(tag)->repaint();
}

void MainWindow::setStatusText(int panel, const QString &text)
{
    QLabel *label = m_panels.at(panel);
    label->setText(text);
    fitPanelText(label);
}

void MainWindow::stopClock()
{
    m_clock->stop();
}

void MainWindow::startClock()
{
    m_clock->start();
}

int MainWindow::faceCount() const
{
    return m_facePictures->count();
}

void MainWindow::processPendingEvents()
{
    // The last pair is heard before the result dialog opens.
    announceChanges();
    QCoreApplication::processEvents();
}

void MainWindow::showResultDialog(const FinishedGame &game)
{
    if (!m_resultDialog)
        return;
    m_resultDialog->setFinishedGame(game);
    m_resultDialog->exec();
}

void MainWindow::showHistoryViewer()
{
    if (m_historyViewer)
        m_historyViewer->exec();
}
