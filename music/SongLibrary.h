#pragma once

#include "music/SongState.h"

#include <QString>
#include <QStringList>

#include <optional>

class CommandPlayer;
class RandomSource;

// The song list and what the song dialog and the Audio menu do with it, without any widget.
// Each row is a song file's name without its last extension; the file of a row is always
// found again from the row text. Commands go to the player as command texts. A song the player
// cannot take (no MIDI file, empty, too large) is never counted as playing: IsPlaying holds
// only while a song plays, Select Song... names only the song that plays, and the commands a
// player gives say why the song they asked for does not play.
class SongLibrary
{
public:
    SongLibrary(SongState &state, RandomSource &random, CommandPlayer &player);

    // Fills the list from the songs folder, ordered by name without regard to letter case; it
    // stays as it is for the run.
    void loadSongList();
    const QStringList &rows() const { return m_rows; }

    // What a player is told when the song they asked for does not play: the file and why.
    // Nothing when it plays, or when nothing was started.
    using Refusal = std::optional<QString>;

    // Starts the song of row when its file exists; true when it was started, whether or not
    // the player could take it. Does not change CurrentSong.
    bool playSongRow(int row);

    // Plays a song file in a loop, in place of any song playing; quotedPath is the path as the
    // open command carries it, one quoted word (MciCommandText::quoted). The player's answer to
    // the open command: 0 when it took the song.
    int playFile(const QString &quotedPath);
    // Stops the song playing, if any.
    void stopSong();

    // The song dialog's Play on the selected row (-1 for none): starts it and makes it the
    // current song when its file exists.
    Refusal playChosenRow(int row);

    // The Audio menu; Stop Song is stopSong().
    Refusal playDefaultSong();
    // Play Random Song, and the start-up song: a random row, played when the list is not
    // empty.
    Refusal playRandomSong();
    // What Select Song... writes into the dialog's status line; nothing with an empty list.
    std::optional<QString> nowPlayingText() const;

    // The file of a row, found without regard to letter case; empty when there is none or it
    // is not a file.
    QString songFile(int row) const;

private:
    bool hasRow(int row) const { return row >= 0 && row < m_rows.size(); }
    int rowCount() const { return static_cast<int>(m_rows.size()); }
    Refusal startFile(int row, const QString &path);
    Refusal playCurrentSong();
    void stopAndClose();
    static QString refusalText(const QString &path, int error);

    SongState &m_state;
    RandomSource &m_random;
    CommandPlayer &m_player;
    QStringList m_rows;
    int m_playingRow = 0; // the row of the song that plays, while IsPlaying
};
