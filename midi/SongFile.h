#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

class QFile;

// What makes a file a song the player can take: a regular file no larger than any real song
// (FluidSynthPlayer::MaxSongBytes) that holds a standard MIDI file, as it is or in Windows'
// RMID form (RmidFile). Both the quick look when a song is opened and the reading when it is
// played make the same check, and the reading gives the standard MIDI bytes alone, so that
// the channel scan, the loudness and the synthesiser all see the same song.
class SongFile
{
public:
    // Why a file is no song.
    enum class Problem
    {
        None,
        CannotBeRead, // missing, not a regular file, or unreadable
        Empty,
        TooLarge,
        NotMidi,
    };

    // What the quick look found: true for a song.
    struct Check
    {
        Problem problem = Problem::None;
        explicit operator bool() const { return problem == Problem::None; }
    };

    // Any thread: the check alone; nothing past the headers is read.
    static Check check(const QString &path);

    // The song's standard MIDI bytes, read when it is played: the file may have changed since
    // it was opened. Nothing for a file that cannot be played.
    static std::optional<QByteArray> read(const QString &path);

private:
    // Opens the file when it passes the check.
    static Problem openIfSong(QFile &file);
};
