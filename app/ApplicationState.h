#pragma once

#include "game/GameState.h"
#include "history/HistoryFile.h"
#include "music/SongLibrary.h"
#include "music/SongState.h"
#include "platform/RandomSource.h"

#include <QString>

class CommandPlayer;

// What the windows share for the whole run, owned by the program's entry: the game, the songs
// and their one library, the history folder and the random source. Everything is set here, so
// no window hands data to another and the windows may be made in any order; each is given the
// pieces it reads and reads them when it needs them.
class ApplicationState
{
public:
    // Sends the music's commands to player, which must outlive this object.
    explicit ApplicationState(CommandPlayer &player);

    ApplicationState(const ApplicationState &) = delete;
    ApplicationState &operator=(const ApplicationState &) = delete;

    GameState game;
    SongState songs;
    RandomSource random;
    // The player's history of finished games, in this user's data folder.
    const HistoryFile history;
    // The song list, shared by the song dialog and the Audio menu.
    SongLibrary songLibrary;
};
