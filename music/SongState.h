#pragma once

#include <QString>

// The song state shared by the song dialog and the main window's Audio menu. The application
// owns one instance for the whole run.
struct SongState
{
    QString SongsFolder; // absolute, ends with "/"
    int CurrentSong = 0; // row of the default song
    bool IsPlaying = false; // the last request was to play, whatever the player made of it
};
