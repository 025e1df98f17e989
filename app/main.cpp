#include "TFrmPrincipal.h"

#include "history/TFrmGuardarJuego.h"
#include "history/TFrmHistorial.h"
#include "music/SongState.h"
#include "music/TFrmConfigurar.h"
#include "platform/forms/FormStyle.h"
#include "midi/MciPlayer.h"
#include "platform/RandomSource.h"

#include <QApplication>
#include <QByteArray>
#include <QList>

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace {

// The desktop entry's base name: Wayland compositors match the window's app id against it to
// find the icon and the launcher.
constexpr auto DesktopFileName = "org.example.brivando";

constexpr auto NoDisplayMessage
    = "Brivando needs a graphical desktop (X11 or Wayland) and could not open one.\n";

// Qt reports a display it cannot open with a fatal message, which aborts the program with
// advice to reinstall it. While the application object is made, Qt's messages are held back: a
// fatal one becomes one plain line and exit status 1, and the rest are passed on once the
// display is open.
struct HeldMessage
{
    QtMsgType type;
    // The context's texts belong to whoever sent the message, so they are copied.
    QByteArray file;
    int line;
    QByteArray function;
    QByteArray category;
    QString text;
};

QtMessageHandler passOnHandler = nullptr;
std::mutex heldMutex;
QList<HeldMessage> heldMessages;

// Qt's message pattern treats a missing text unlike an empty one.
const char *textOrNull(const QByteArray &bytes)
{
    return bytes.isNull() ? nullptr : bytes.constData();
}

// The caller holds heldMutex.
void passOnHeldMessages()
{
    for (const HeldMessage &message : std::as_const(heldMessages)) {
        const QMessageLogContext context(textOrNull(message.file), message.line,
            textOrNull(message.function), textOrNull(message.category));
        passOnHandler(message.type, context, message.text);
    }
    heldMessages.clear();
}

void holdMessage(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    const std::lock_guard lock(heldMutex);
    if (type == QtFatalMsg) {
        // Qt's own account of the failure stays at hand for whoever asks for it the usual way.
        if (qEnvironmentVariableIsSet("QT_DEBUG_PLUGINS")) {
            passOnHeldMessages();
        }
        std::fputs(NoDisplayMessage, stderr);
        std::_Exit(EXIT_FAILURE);
    }
    heldMessages.append(
        { type, context.file, context.line, context.function, context.category, text });
}

void holdStartupMessages()
{
    passOnHandler = qInstallMessageHandler(holdMessage);
}

void passOnStartupMessages()
{
    qInstallMessageHandler(passOnHandler);
    const std::lock_guard lock(heldMutex);
    passOnHeldMessages();
}

} // namespace

int main(int argc, char *argv[])
{
    holdStartupMessages();
    QApplication application(argc, argv);
    passOnStartupMessages();
    QApplication::setApplicationName(QStringLiteral("brivando"));
    QApplication::setApplicationVersion(QStringLiteral(BRIVANDO_VERSION));
    QApplication::setDesktopFileName(QLatin1String(DesktopFileName));

    // What the windows share for the whole run.
    GameState game;
    SongState songs;
    QString historyFolder;
    RandomSource random;
    MciPlayer player;

    // The windows in the order they depend on one another: the board deals and seeds the
    // generator and sets the songs folder, which the song dialog's start-up song needs; the
    // result dialog fixes the history folder, which the viewer reads.
    TFrmPrincipal FrmPrincipal(game, songs, random);
    auto *FrmConfigurar = new TFrmConfigurar(songs, random, player, &FrmPrincipal);
    auto *FrmGuardarJuego = new TFrmGuardarJuego(game, historyFolder, &FrmPrincipal);
    auto *FrmHistorial = new TFrmHistorial(historyFolder, &FrmPrincipal);
    FrmPrincipal.setDialogs(FrmConfigurar, FrmGuardarJuego, FrmHistorial);

    FormStyle::centreOnScreen(&FrmPrincipal);
    FrmPrincipal.show();
    return QApplication::exec();
}
