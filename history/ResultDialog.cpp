#include "ResultDialog.h"

#include "game/StatusTexts.h"
#include "history/HistoryFile.h"
#include "history/NameValidator.h"
#include "platform/forms/ApplicationErrorBox.h"
#include "platform/forms/DialogControls.h"

#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>

#include <utility>

namespace {

constexpr int ClientWidth = 218;
constexpr int ClientHeight = 145;
constexpr auto Title = "Game Completed";
constexpr auto StarPicture = ":/star.png";
constexpr auto StarName = "Star";

constexpr QRect StarGeometry(8, 8, 48, 48);
constexpr QRect CongratulationGeometry(64, 8, 107, 13);
// The finished game's texts replace these two captions with longer ones; like self-sizing
// labels they have room up to the right edge.
constexpr QRect ElapsedTimeGeometry(64, 24, ClientWidth - 64 - 8, 13);
constexpr QRect FailedAttemptsGeometry(64, 40, ClientWidth - 64 - 8, 13);
constexpr QRect NamePromptGeometry(8, 64, 80, 13);
constexpr QRect NameGeometry(8, 80, 201, 21);
constexpr QRect SaveGeometry(53, 112, 75, 25);
constexpr QRect CancelGeometry(134, 112, 75, 25);

constexpr auto CongratulationText = "You have finished!";
constexpr auto ElapsedTimeText = "Elapsed time:";
constexpr auto FailedAttemptsText = "Failed attempts:";
constexpr auto NamePromptText = "Enter your name:";
constexpr auto SaveText = "Save";
constexpr auto CancelText = "Cancel";

} // namespace

ResultDialog::ResultDialog(HistoryFile history, QWidget *parent)
    : FixedDialog(ClientWidth, ClientHeight, parent)
    , m_history(std::move(history))
{
    createControls();
    setWindowTitle(QString::fromLatin1(Title));
}

void ResultDialog::createControls()
{
    using namespace DialogControls;
    starPicture = addLabel(this, "Image1", QString(), StarGeometry);
    starPicture->setAccessibleName(QString::fromLatin1(StarName));
    const QPixmap star = scale().picture(
        QString::fromLatin1(StarPicture), StarGeometry.size(), devicePixelRatioF());
    if (!star.isNull())
        starPicture->setPixmap(star);

    congratulationLabel
        = addLabel(this, "Label1", QString::fromLatin1(CongratulationText), CongratulationGeometry);
    setBold(congratulationLabel);
    elapsedTimeLabel
        = addLabel(this, "LblTiempo", QString::fromLatin1(ElapsedTimeText), ElapsedTimeGeometry);
    failedAttemptsLabel = addLabel(
        this, "LblErrores", QString::fromLatin1(FailedAttemptsText), FailedAttemptsGeometry);
    namePrompt = addLabel(this, "Label4", QString::fromLatin1(NamePromptText), NamePromptGeometry);
    // Sized to their text: this desktop's font may be wider than the one the layout was made for.
    congratulationLabel->adjustSize();
    namePrompt->adjustSize();

    nameEdit = new QLineEdit(this);
    nameEdit->setObjectName(QStringLiteral("EditNombre"));
    nameEdit->setGeometry(scale().rect(NameGeometry));
    // The validator holds the length limit: the field's own would count before control
    // characters are stripped and could keep half of a character.
    nameEdit->setValidator(new NameValidator(MaxNameLength, nameEdit));
    // Tied to its label, which gives it its name for screen readers; the caption has no
    // mnemonic, so no shortcut comes with it.
    namePrompt->setBuddy(nameEdit);

    saveButton = addButton(this, "BtnGuardar", QString::fromLatin1(SaveText), SaveGeometry);
    saveButton->setDefault(true);
    cancelButton = addButton(this, "Button2", QString::fromLatin1(CancelText), CancelGeometry);

    setTabOrder(nameEdit, saveButton);
    setTabOrder(saveButton, cancelButton);

    connect(saveButton, &QPushButton::clicked, this, &ResultDialog::saveResult);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

void ResultDialog::setFinishedGame(const FinishedGame &game)
{
    m_game = game;
    failedAttemptsLabel->setText(StatusTexts::failedAttempts(game.FailedAttempts));
    elapsedTimeLabel->setText(StatusTexts::elapsedTime(game.ElapsedText));
    failedAttemptsLabel->adjustSize();
    elapsedTimeLabel->adjustSize();
}

void ResultDialog::setVisible(bool visible)
{
    QDialog::setVisible(visible);
    // Showing gives the first field Tab focus after showEvent, which selects all its text; the
    // caret is placed once that has happened.
    if (visible)
        placeCaretInName();
}

void ResultDialog::placeCaretInName()
{
    nameEdit->setFocus();
    nameEdit->deselect();
    nameEdit->setCursorPosition(int(nameEdit->text().size()));
}

void ResultDialog::saveResult()
{
    const QString name = nameEdit->text();
    if (name.isEmpty())
        return;
    // A result that could not be stored is reported and the dialog stays open, so the player
    // can try again or cancel instead of losing it while the dialog seems to succeed.
    const bool saved = ApplicationErrorBox::run(
        [&] { m_history.saveResult(name, m_game.ElapsedText, m_game.FailedAttempts); });
    if (saved)
        close();
}
