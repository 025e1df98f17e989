#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

class QFile;

// What makes a file a song the player can take: a regular file no larger than any real song
// (FluidSynthPlayer::MaxSongBytes) that begins as a standard MIDI file. Both the quick look
// when a song is opened and the reading when it is played make the same check.
class SongFile
{
public:
    // Any thread: the check alone; nothing past the file's signature is read.
    static bool looksLikeASong(const QString &path);

    // The whole song, read when it is played: the file may have changed since it was opened.
    // Nothing for a file that cannot be played.
    static std::optional<QByteArray> read(const QString &path);

private:
    // Opens the file when it passes the check, leaving it read past its signature.
    static bool openIfSong(QFile &file);
};
