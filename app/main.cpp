#include "ApplicationState.h"
#include "StartupMessages.h"
#include "TFrmPrincipal.h"

#include "history/TFrmGuardarJuego.h"
#include "history/TFrmHistorial.h"
#include "midi/MciPlayer.h"
#include "music/TFrmConfigurar.h"
#include "platform/forms/FormStyle.h"

#include <QApplication>

namespace {

// The desktop entry's base name: Wayland compositors match the window's app id against it to
// find the icon and the launcher.
constexpr auto DesktopFileName = "org.example.brivando";

} // namespace

int main(int argc, char *argv[])
{
    StartupMessages::hold();
    QApplication application(argc, argv);
    StartupMessages::passOn();
    QApplication::setApplicationName(QStringLiteral("brivando"));
    QApplication::setApplicationVersion(QStringLiteral(BRIVANDO_VERSION));
    QApplication::setDesktopFileName(QLatin1String(DesktopFileName));

    MciPlayer player;
    ApplicationState app(player);

    // The long-lived windows, in the designed order; each reads only the application object.
    TFrmPrincipal FrmPrincipal(app);
    // Creating the song dialog lists the songs and starts a random one: the music begins here,
    // before the main window is first shown.
    auto *FrmConfigurar = new TFrmConfigurar(app.songLibrary, &FrmPrincipal);
    auto *FrmGuardarJuego = new TFrmGuardarJuego(app.game, app.historyFolder, &FrmPrincipal);
    auto *FrmHistorial = new TFrmHistorial(app.historyFolder, &FrmPrincipal);
    FrmPrincipal.setDialogs(FrmConfigurar, FrmGuardarJuego, FrmHistorial);

    FormStyle::centreOnScreen(&FrmPrincipal);
    FrmPrincipal.show();
    return QApplication::exec();
}
