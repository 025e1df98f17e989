#include "SongLibrary.h"

#include "music/CommandPlayer.h"
#include "platform/FolderListing.h"
#include "platform/MciCommandText.h"
#include "platform/RandomSource.h"

#include <QCollator>
#include <QFileInfo>

#include <algorithm>

namespace {

const QString SongPattern = QStringLiteral("*.mid");
const QString SongExtension = QStringLiteral(".mid");
const QString NowPlaying = QStringLiteral("Now playing: ");
const QString NothingPlaying = QStringLiteral("(none)");
constexpr int Success = 0;

const QString CannotBePlayed = QStringLiteral("The song \u201c%1\u201d cannot be played: %2.");
const QString NotAMidiFile = QStringLiteral("it is not a MIDI file");
const QString EmptyFile = QStringLiteral("the file is empty");
const QString FileTooLarge = QStringLiteral("the file is too large to be a song");
const QString CannotBeRead = QStringLiteral("the file cannot be read");
const QString PlayerFailed = QStringLiteral("the music player cannot play it");

QString withoutLastExtension(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? name : name.left(dot);
}

bool isFile(const QString &path)
{
    return QFileInfo(path).isFile();
}

// The folder listing comes in no stable order, so the rows are put in the order a player reads
// a list of names in: alphabetical, letter case aside. Names equal but for case keep one order
// too, so every start shows the same list.
void sortByName(QStringList &rows)
{
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(true);
    std::sort(rows.begin(), rows.end(), [&collator](const QString &a, const QString &b) {
        const int order = collator.compare(a, b);
        return order != 0 ? order < 0 : a < b;
    });
}

} // namespace

SongLibrary::SongLibrary(SongState &state, RandomSource &random, CommandPlayer &player)
    : m_state(state)
    , m_random(random)
    , m_player(player)
{ }

void SongLibrary::loadSongList()
{
    for (const QString &name : FolderListing::matchingNames(m_state.SongsFolder, SongPattern)) {
        m_rows.append(withoutLastExtension(name));
    }
    sortByName(m_rows);
}

bool SongLibrary::playSongRow(int row)
{
    const QString path = songFile(row);
    if (path.isEmpty()) {
        return false;
    }
    startFile(row, path);
    return true;
}

// The file of the row, which exists.
SongLibrary::Refusal SongLibrary::startFile(int row, const QString &path)
{
    const int error = playFile(MciCommandText::quoted(path));
    if (m_state.IsPlaying) {
        m_playingRow = row;
        return std::nullopt;
    }
    return refusalText(path, error);
}

// Every command is sent whatever the one before answered; the song plays only when the player
// took it and plays it.
int SongLibrary::playFile(const QString &quotedPath)
{
    stopAndClose();
    const int opened = m_player.sendCommand(PlayerCommand::openText(quotedPath));
    const int played = m_player.sendCommand(PlayerCommand::text(PlayerCommand::Play));
    m_state.IsPlaying = opened == Success && played == Success;
    return opened != Success ? opened : played;
}

QString SongLibrary::refusalText(const QString &path, int error)
{
    QString why = PlayerFailed;
    switch (error) {
    case PlayerError::NotAMidiFile:
        why = NotAMidiFile;
        break;
    case PlayerError::EmptyFile:
        why = EmptyFile;
        break;
    case PlayerError::FileTooLarge:
        why = FileTooLarge;
        break;
    case PlayerError::FileCannotBeOpened:
        why = CannotBeRead;
        break;
    default:
        break;
    }
    return CannotBePlayed.arg(QFileInfo(path).fileName(), why);
}

void SongLibrary::stopSong()
{
    stopAndClose();
    m_state.IsPlaying = false;
}

// Whatever was open is stopped and let go of; neither answer is looked at, as there may be
// nothing open.
void SongLibrary::stopAndClose()
{
    m_player.sendCommand(PlayerCommand::text(PlayerCommand::Stop));
    m_player.sendCommand(PlayerCommand::text(PlayerCommand::Close));
}

SongLibrary::Refusal SongLibrary::playChosenRow(int row)
{
    const QString path = songFile(row);
    if (path.isEmpty()) {
        return std::nullopt;
    }
    m_state.CurrentSong = row;
    return startFile(row, path);
}

SongLibrary::Refusal SongLibrary::playDefaultSong()
{
    return playCurrentSong();
}

SongLibrary::Refusal SongLibrary::playRandomSong()
{
    m_state.CurrentSong = m_random.below(rowCount());
    return playCurrentSong();
}

// Nothing starts when the list is empty or the row's file is missing.
SongLibrary::Refusal SongLibrary::playCurrentSong()
{
    const QString path = songFile(m_state.CurrentSong);
    if (path.isEmpty()) {
        return std::nullopt;
    }
    return startFile(m_state.CurrentSong, path);
}

std::optional<QString> SongLibrary::nowPlayingText() const
{
    if (m_rows.isEmpty()) {
        return std::nullopt;
    }
    if (m_state.IsPlaying && hasRow(m_playingRow)) {
        return NowPlaying + m_rows.at(m_playingRow);
    }
    return NowPlaying + NothingPlaying;
}

QString SongLibrary::songFile(int row) const
{
    if (!hasRow(row)) {
        return {};
    }
    const QString name = m_rows.at(row) + SongExtension;
    const QString path = m_state.SongsFolder + name;
    if (isFile(path)) {
        return path;
    }
    // A case-sensitive file system: SONG.MID is the file of the row SONG.
    for (const QString &entry : FolderListing::matchingNames(m_state.SongsFolder, SongPattern)) {
        const QString candidate = m_state.SongsFolder + entry;
        if (entry.compare(name, Qt::CaseInsensitive) == 0 && isFile(candidate)) {
            return candidate;
        }
    }
    return {};
}
