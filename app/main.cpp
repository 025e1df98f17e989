#include "TFrmPrincipal.h"

#include "history/TFrmGuardarJuego.h"
#include "history/TFrmHistorial.h"
#include "music/SongState.h"
#include "music/TFrmConfigurar.h"
#include "platform/FormStyle.h"
#include "platform/MciPlayer.h"
#include "platform/RandomSource.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("brivando"));
    QApplication::setApplicationVersion(QStringLiteral(BRIVANDO_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("brivando"));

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
