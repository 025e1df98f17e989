#pragma once

#include "music/SongState.h"

#include <QString>
#include <QStringList>

#include <optional>

class CommandPlayer;
class RandomSource;

// The song list and what the song dialog and the Audio menu do with it, without any widget.
// Each row is a song file's name without its last extension; the file of a row is always
// found again from the row text. Commands go to the player as command texts whose results are
// not looked at: a song that cannot play leaves silence, never a message.
class SongLibrary
{
public:
    SongLibrary(SongState &state, RandomSource &random, CommandPlayer &player);

    // Fills the list from the songs folder, ordered by name without regard to letter case; it
    // stays as it is for the run.
    void loadSongList();
    const QStringList &rows() const { return m_rows; }

    // Starts the song of row when its file exists; true when it was started. Does not change
    // CurrentSong.
    bool playSongRow(int row);

    // Plays a song file in a loop, in place of any song playing; quotedPath is the path as the
    // open command carries it, one quoted word (MciCommandText::quoted).
    void playFile(const QString &quotedPath);
    // Stops the song playing, if any.
    void stopSong();

    // The song dialog's Play on the selected row (-1 for none): starts it and makes it the
    // current song when its file exists.
    void playChosenRow(int row);

    // The Audio menu; Stop Song is stopSong().
    void playDefaultSong();
    // Play Random Song, and the start-up song: a random row, played when the list is not
    // empty.
    void playRandomSong();
    // What Select Song... writes into the dialog's status line; nothing with an empty list.
    std::optional<QString> nowPlayingText() const;

    // The file of a row, found without regard to letter case; empty when there is none or it
    // is not a file.
    QString songFile(int row) const;

private:
    bool hasRow(int row) const { return row >= 0 && row < m_rows.size(); }
    int rowCount() const { return static_cast<int>(m_rows.size()); }

    SongState &m_state;
    RandomSource &m_random;
    CommandPlayer &m_player;
    QStringList m_rows;
};
