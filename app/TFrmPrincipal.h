#pragma once

#include "game/CardGame.h"
#include "game/GameDisplay.h"

#include <QMainWindow>

#include <array>
#include <memory>

class ApplicationState;
class CardImage;
class PictureList;
class QLabel;
class QMouseEvent;
class QTimer;
class TFrmConfigurar;
class TFrmGuardarJuego;
class TFrmHistorial;

// The game board: 40 cards on green, the status line, the one-second clock and the menus.
class TFrmPrincipal : public QMainWindow, private GameDisplay
{
    Q_OBJECT

public:
    static constexpr int ClientWidth = 736;
    static constexpr int ClientHeight = 488;
    static constexpr int StatusBarHeight = 19;

    // Plays the game of app, and its music, which must outlive the window.
    explicit TFrmPrincipal(ApplicationState &app, QWidget *parent = nullptr);
    ~TFrmPrincipal() override;

    // The dialogs the menus and the end of a game open; the window works without them.
    void setDialogs(
        TFrmConfigurar *songDialog, TFrmGuardarJuego *resultDialog, TFrmHistorial *historyViewer);

    CardImage *card(int tag) const { return m_cards.at(tag); }
    QLabel *statusPanel(int panel) const { return m_panels.at(panel); }
    QTimer *Timer1() const { return m_timer; }
    QWidget *board() const;

    // Opened from the Help menu; shared with the tests, which answer the box.
    static const QString HowToPlayText;

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormCreate();
    void createBoard();
    void createStatusBar();
    void fitStatusFont();
    // A text longer than any of a real game's shrinks in its own panel only, never cut.
    void fitPanelText(QLabel *panel);
    void createMenus();

    // Handlers, each run through the application's error box.
    void StartNewGame();
    void Image1Click(int tag);
    void Image1MouseUp(Qt::MouseButton button);
    void Timer1Timer();
    void FormClose();
    void Salir1Click();
    void Iniciarjuego1Click();
    void Escucharmdicadefondo1Click();
    void Escucharcancinaleatorea1Click();
    void Detenermsica1Click();
    void Elegircancin1Click();
    void Verhistorialdejugadas1Click();
    void HowToPlay1Click();
    void Acercade1Click();

    // GameDisplay
    void showBack(int tag) override;
    void showFace(int tag, int face, Repaint repaint) override;
    void showFoundMarker(int tag) override;
    void setStatusText(int panel, const QString &text) override;
    void stopClock() override;
    void startClock() override;
    int faceCount() const override;
    void processPendingEvents() override;
    void setResultTexts(const QString &failedAttempts, const QString &elapsedTime) override;
    void showResultDialog() override;
    void showHistoryViewer() override;

    void showFromList(const PictureList &list, int index, int tag);
    bool routeRelease(const QMouseEvent &release);

    ApplicationState &m_app;
    CardGame m_game;
    std::unique_ptr<PictureList> m_ImageList1;
    std::unique_ptr<PictureList> m_ImageList2;
    std::array<CardImage *, GameState::CardCount> m_cards {};
    std::array<QLabel *, 3> m_panels {};
    QTimer *m_timer = nullptr;
    QAction *m_Acercade1 = nullptr;
    TFrmConfigurar *m_FrmConfigurar = nullptr;
    TFrmGuardarJuego *m_FrmGuardarJuego = nullptr;
    TFrmHistorial *m_FrmHistorial = nullptr;
};
