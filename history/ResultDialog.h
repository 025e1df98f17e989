#pragma once

#include "game/FinishedGame.h"
#include "history/HistoryFile.h"

#include "platform/forms/FixedDialog.h"

class QLabel;
class QLineEdit;
class QPushButton;

// The result entry dialog shown after a finished game: it asks for the player's name and
// stores the game's elapsed time and failed attempts under it.
class ResultDialog : public FixedDialog
{
    Q_OBJECT

public:
    // Save stores the result in history.
    explicit ResultDialog(HistoryFile history, QWidget *parent = nullptr);

    QLabel *starPicture = nullptr;
    QLabel *congratulationLabel = nullptr;
    QLabel *elapsedTimeLabel = nullptr;
    QLabel *failedAttemptsLabel = nullptr;
    QLabel *namePrompt = nullptr;
    QLineEdit *nameEdit = nullptr;
    QPushButton *saveButton = nullptr;
    QPushButton *cancelButton = nullptr;

    static constexpr int MaxNameLength = 30;

    // The game whose result the dialog shows above the name and Save stores.
    void setFinishedGame(const FinishedGame &game);

    void setVisible(bool visible) override;

private:
    void createControls();
    void placeCaretInName();
    void saveResult();

    const HistoryFile m_history;
    FinishedGame m_game;
};
