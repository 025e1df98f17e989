#pragma once

#include "SongFile.h"

#include <QString>

// What the command-string player drives: one MIDI file at a time, played in a loop.
// FluidSynthPlayer is the real one; tests use a fake.
class MidiBackend
{
public:
    virtual ~MidiBackend() = default;

    // Takes the file as the song to play next; false, with nothing changed and the reason
    // given, when it is no song (SongFile).
    virtual SongFile::Check open(const QString &path) = 0;

    // Plays the open song from its start, over and over, until stop() or close().
    virtual void playLooped() = 0;

    // Silences the song at once; it stays open.
    virtual void stop() = 0;

    // Silences and forgets the open song.
    virtual void close() = 0;
};
