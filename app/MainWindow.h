#pragma once

#include "CardImage.h"
#include "game/CardGame.h"
#include "game/GameDisplay.h"

#include <QMainWindow>
#include <QStringList>

#include <array>
#include <memory>
#include <optional>

class Announcer;
class ApplicationState;
class PictureList;
class QLabel;
class QMouseEvent;
class QTimer;
class SongDialog;
class ResultDialog;
class HistoryViewer;

// The game board: 40 cards on green, the status line, the one-second clock and the menus.
class MainWindow : public QMainWindow, private GameDisplay
{
    Q_OBJECT

public:
    // The classic client area: the board over a status bar of 19 pixels, which a larger desktop
    // font makes taller (StatusLineLayout); the board keeps its size.
    static constexpr int ClientWidth = 736;
    static constexpr int ClientHeight = 488;
    static constexpr int StatusBarHeight = 19;
    static constexpr int BoardHeight = ClientHeight - StatusBarHeight;

    // Plays the game of app, and its music, which must outlive the window.
    explicit MainWindow(ApplicationState &app, QWidget *parent = nullptr);
    ~MainWindow() override;

    // The dialogs the menus and the end of a game open; the window works without them.
    void setDialogs(
        SongDialog *songDialog, ResultDialog *resultDialog, HistoryViewer *historyViewer);

    CardImage *card(int tag) const { return m_cards.at(tag); }
    QLabel *statusPanel(int panel) const { return m_panels.at(panel); }
    QTimer *clock() const { return m_clock; }
    QWidget *board() const;
    // Says each change of the board to screen readers.
    Announcer *announcer() const { return m_announcer; }

    // Opened from the Help menu; shared with the tests, which answer the box.
    static const QString HowToPlayText;

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setTitleAndSize();
    void fixSize();
    void createBoard();
    void createStatusBar();
    void layOutStatusLine();
    // A text longer than any of a real game's shrinks in its own panel only, never cut.
    void fitPanelText(QLabel *panel);
    void createMenus();
    // What the handler of a player's action changed, said once it is done (or, for the last
    // card, before the result dialog opens).
    void rememberGameBefore();
    void announceChanges();

    // Handlers; each that can fail runs through the application's error box.
    void startNewGame();
    void turnCard(int tag);
    void settleAttempt(Qt::MouseButton button);
    void advanceClock();
    void exitProgram();
    void playDefaultSong();
    void playRandomSong();
    void stopSong();
    void chooseSong();
    // The song the player asked for does not play: why, in a message.
    void tellWhyNotPlaying(const std::optional<QString> &refusal);
    void viewHistory();
    void showHowToPlay();
    void showAbout();

    // GameDisplay
    void showBack(int tag) override;
    void showFace(int tag, int face, Repaint repaint) override;
    void showFoundMarker(int tag) override;
    void setStatusText(int panel, const QString &text) override;
    void stopClock() override;
    void startClock() override;
    int faceCount() const override;
    void processPendingEvents() override;
    void showResultDialog(const FinishedGame &game) override;
    void showHistoryViewer() override;

    void showFromList(const PictureList &list, int index, int tag);
    // The card's name and state for screen readers.
    void tellScreenReaders(int tag, CardImage::Standing standing);
    QString cardName(int tag, CardImage::Standing standing) const;
    bool routeRelease(const QMouseEvent &release);

    ApplicationState &m_app;
    CardGame m_game;
    std::unique_ptr<PictureList> m_facePictures;
    // The card back and the found marker.
    std::unique_ptr<PictureList> m_backAndMarker;
    std::array<CardImage *, GameState::CardCount> m_cards {};
    std::array<QLabel *, 3> m_panels {};
    QTimer *m_clock = nullptr;
    Announcer *m_announcer = nullptr;
    const QStringList m_faceNames;
    std::optional<GameState> m_gameBefore;
    SongDialog *m_songDialog = nullptr;
    ResultDialog *m_resultDialog = nullptr;
    HistoryViewer *m_historyViewer = nullptr;
};
