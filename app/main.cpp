#include "ApplicationState.h"
#include "ProgramWindows.h"
#include "StartupMessages.h"

#include "midi/MciPlayer.h"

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
    ProgramWindows windows(app);
    windows.show();
    return QApplication::exec();
}
