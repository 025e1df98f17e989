#include "TFrmGuardarJuego.h"

#include "game/GameState.h"
#include "history/HistoryFile.h"
#include "history/NameValidator.h"
#include "platform/forms/ApplicationErrorBox.h"

#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>

namespace {

constexpr int ClientWidth = 218;
constexpr int ClientHeight = 145;
constexpr auto Title = "Game Completed";
constexpr auto StarPicture = ":/star.png";
constexpr auto StarName = "Star";

constexpr QRect StarGeometry(8, 8, 48, 48);
constexpr QRect CongratulationGeometry(64, 8, 107, 13);
// The card game replaces these two captions with longer ones; like self-sizing labels they
// have room up to the right edge.
constexpr QRect TiempoGeometry(64, 24, ClientWidth - 64 - 8, 13);
constexpr QRect ErroresGeometry(64, 40, ClientWidth - 64 - 8, 13);
constexpr QRect NamePromptGeometry(8, 64, 80, 13);
constexpr QRect NameGeometry(8, 80, 201, 21);
constexpr QRect SaveGeometry(53, 112, 75, 25);
constexpr QRect CancelGeometry(134, 112, 75, 25);

constexpr auto CongratulationText = "You have finished!";
constexpr auto TiempoText = "Elapsed time:";
constexpr auto ErroresText = "Failed attempts:";
constexpr auto NamePromptText = "Enter your name:";
constexpr auto SaveText = "Save";
constexpr auto CancelText = "Cancel";

QLabel *makeLabel(QWidget *parent, const char *text, const QRect &geometry)
{
    auto *label = new QLabel(QString::fromLatin1(text), parent);
    label->setGeometry(geometry);
    return label;
}

QPushButton *makeButton(QWidget *parent, const char *text, const QRect &geometry)
{
    auto *button = new QPushButton(QString::fromLatin1(text), parent);
    button->setGeometry(geometry);
    return button;
}

} // namespace

TFrmGuardarJuego::TFrmGuardarJuego(
    const GameState &game, const QString &historyFolder, QWidget *parent)
    : FixedDialog(ClientWidth, ClientHeight, parent)
    , m_game(game)
    , m_historyFolder(historyFolder)
{
    createControls();
    ApplicationErrorBox::run([this] { FormCreate(); });
}

void TFrmGuardarJuego::createControls()
{
    Image1 = new QLabel(this);
    Image1->setGeometry(StarGeometry);
    Image1->setAccessibleName(QString::fromLatin1(StarName));
    // Through QIcon, so a HiDPI screen gets the @2x picture.
    const QPixmap star
        = QIcon(QString::fromLatin1(StarPicture)).pixmap(StarGeometry.size(), devicePixelRatioF());
    if (!star.isNull())
        Image1->setPixmap(star);

    Label1 = makeLabel(this, CongratulationText, CongratulationGeometry);
    QFont bold = Label1->font();
    bold.setBold(true);
    Label1->setFont(bold);
    LblTiempo = makeLabel(this, TiempoText, TiempoGeometry);
    LblErrores = makeLabel(this, ErroresText, ErroresGeometry);
    Label4 = makeLabel(this, NamePromptText, NamePromptGeometry);
    // Sized to their text: this desktop's font may be wider than the one the layout was made for.
    Label1->adjustSize();
    Label4->adjustSize();

    EditNombre = new QLineEdit(this);
    EditNombre->setGeometry(NameGeometry);
    // The validator holds the length limit: the field's own would count before control
    // characters are stripped and could keep half of a character.
    EditNombre->setValidator(new NameValidator(MaxNameLength, EditNombre));
    // Tied to its label, which gives it its name for screen readers; the caption has no
    // mnemonic, so no shortcut comes with it.
    Label4->setBuddy(EditNombre);

    BtnGuardar = makeButton(this, SaveText, SaveGeometry);
    BtnGuardar->setDefault(true);
    Button2 = makeButton(this, CancelText, CancelGeometry);

    setTabOrder(EditNombre, BtnGuardar);
    setTabOrder(BtnGuardar, Button2);

    connect(BtnGuardar, &QPushButton::clicked, this, &TFrmGuardarJuego::BtnGuardarClick);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
}

void TFrmGuardarJuego::FormCreate()
{
    setWindowTitle(QString::fromLatin1(Title));
}

void TFrmGuardarJuego::setResultTexts(const QString &failedAttempts, const QString &elapsedTime)
{
    LblErrores->setText(failedAttempts);
    LblTiempo->setText(elapsedTime);
    LblErrores->adjustSize();
    LblTiempo->adjustSize();
}

void TFrmGuardarJuego::setVisible(bool visible)
{
    QDialog::setVisible(visible);
    // Showing gives the first field Tab focus after showEvent, which selects all its text; the
    // caret is placed once that has happened.
    if (visible)
        FormShow();
}

void TFrmGuardarJuego::FormShow()
{
    EditNombre->setFocus();
    EditNombre->deselect();
    EditNombre->setCursorPosition(int(EditNombre->text().size()));
}

void TFrmGuardarJuego::BtnGuardarClick()
{
    const QString name = EditNombre->text();
    if (name.isEmpty())
        return;
    // A result that could not be stored is reported and the dialog stays open, so the player
    // can try again or cancel instead of losing it while the dialog seems to succeed.
    const bool saved = ApplicationErrorBox::run([&] {
        HistoryFile(m_historyFolder).saveResult(name, m_game.ElapsedText, m_game.FailedAttempts);
    });
    if (saved)
        close();
}
