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
    playFile(MciCommandText::quoted(path));
    return true;
}

void SongLibrary::playFile(const QString &quotedPath)
{
    m_player.sendCommand(PlayerCommand::text(PlayerCommand::Stop));
    m_player.sendCommand(PlayerCommand::text(PlayerCommand::Close));
    m_player.sendCommand(PlayerCommand::openText(quotedPath));
    m_player.sendCommand(PlayerCommand::text(PlayerCommand::Play));
    m_state.IsPlaying = true;
}

void SongLibrary::stopSong()
{
    m_player.sendCommand(PlayerCommand::text(PlayerCommand::Stop));
    m_player.sendCommand(PlayerCommand::text(PlayerCommand::Close));
    m_state.IsPlaying = false;
}

void SongLibrary::playChosenRow(int row)
{
    if (playSongRow(row)) {
        m_state.CurrentSong = row;
    }
}

void SongLibrary::playDefaultSong()
{
    if (!m_rows.isEmpty()) {
        playSongRow(m_state.CurrentSong);
    }
}

void SongLibrary::playRandomSong()
{
    m_state.CurrentSong = m_random.below(rowCount());
    if (!m_rows.isEmpty()) {
        playSongRow(m_state.CurrentSong);
    }
}

std::optional<QString> SongLibrary::nowPlayingText() const
{
    if (m_rows.isEmpty()) {
        return std::nullopt;
    }
    if (m_state.IsPlaying && hasRow(m_state.CurrentSong)) {
        return NowPlaying + m_rows.at(m_state.CurrentSong);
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
