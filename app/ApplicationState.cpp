/*
 * Sets up the shared state, with the song folder beside the executable.
 */
#include "ApplicationState.h"

#include <QCoreApplication>

namespace {
// The songs lie beside the program.
constexpr auto SongsFolderName = "Canciones/";
} // namespace

// songs and random are declared before songLibrary, so both exist when it is built.
ApplicationState::ApplicationState(CommandPlayer &player)
    : history(HistoryFile::historyFolder())
    , songLibrary(songs, random, player)
{
    songs.SongsFolder = QCoreApplication::applicationDirPath() + QLatin1Char('/')
        + QLatin1String(SongsFolderName);
}
