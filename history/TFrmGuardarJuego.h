#pragma once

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
    // Save reads the finished game and historyFolder, both of which must outlive the dialog.
    TFrmGuardarJuego(
        const GameState &game, const QString &historyFolder, QWidget *parent = nullptr);
    TFrmGuardarJuego(const GameState &, QString &&, QWidget * = nullptr) = delete;

    QLabel *Image1 = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *LblTiempo = nullptr;
    QLabel *LblErrores = nullptr;
    QLabel *Label4 = nullptr;
    QLineEdit *EditNombre = nullptr;
    QPushButton *BtnGuardar = nullptr;
    QPushButton *Button2 = nullptr;

    static constexpr int MaxNameLength = 30;

    // The finished game's texts, shown above the name.
    void setResultTexts(const QString &failedAttempts, const QString &elapsedTime);

    void setVisible(bool visible) override;

private:
    void createControls();
    void FormCreate();
    void FormShow();
    void BtnGuardarClick();

    const GameState &m_game;
    const QString &m_historyFolder;
};
