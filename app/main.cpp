#include "ApplicationState.h"
#include "ProgramWindows.h"
#include "StartupMessages.h"

#include "midi/MciPlayer.h"

#include <QApplication>

#include <malloc.h>

namespace {

// The desktop entry's base name: Wayland compositors match the window's app id against it to
// find the icon and the launcher.
constexpr auto DesktopFileName = "org.example.brivando";

constexpr int MemoryArenas = 2;

} // namespace

int main(int argc, char *argv[])
{
    // Each thread that allocates would get a memory arena of its own. The music's worker and
    // its audio output each load the sound font's samples in turn (to measure a song, then to
    // play it), and every arena would keep what it once held; two are enough for the program.
    mallopt(M_ARENA_MAX, MemoryArenas);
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
