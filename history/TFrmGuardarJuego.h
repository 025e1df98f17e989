#pragma once

#include "history/HistoryFile.h"

#include "platform/forms/FixedDialog.h"

class QLabel;
class QLineEdit;
class QPushButton;
struct GameState;

// The result entry dialog shown after a finished game: it asks for the player's name and
// stores the game's elapsed time and failed attempts under it.
class TFrmGuardarJuego : public FixedDialog
{
    Q_OBJECT

public:
    // Sets historyFolder, which the history viewer reads as well.
    TFrmGuardarJuego(const GameState &game, QString &historyFolder, QWidget *parent = nullptr);

    QLabel *Image1 = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *LblTiempo = nullptr;
    QLabel *LblErrores = nullptr;
    QLabel *Label4 = nullptr;
    QLineEdit *EditNombre = nullptr;
    QPushButton *BtnGuardar = nullptr;
    QPushButton *Button2 = nullptr;

    static constexpr int MaxNameLength = 30;

    void setVisible(bool visible) override;

private:
    void createControls();
    void FormCreate(QString &historyFolder);
    void FormShow();
    void BtnGuardarClick();

    const GameState &m_game;
    HistoryFile m_history;
};
