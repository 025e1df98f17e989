#include "SongFile.h"

#include "FluidSynthPlayer.h"

#include <QFile>
#include <QFileInfo>

namespace {

constexpr QByteArrayView MidiFileSignature = "MThd";

} // namespace

bool SongFile::looksLikeASong(const QString &path)
{
    QFile file(path);
    return openIfSong(file);
}

std::optional<QByteArray> SongFile::read(const QString &path)
{
    QFile file(path);
    if (!openIfSong(file) || !file.seek(0)) {
        return std::nullopt;
    }
    // One byte more than a song may have tells a file that grew since the check.
    QByteArray song = file.read(FluidSynthPlayer::MaxSongBytes + 1);
    if (song.size() > FluidSynthPlayer::MaxSongBytes) {
        return std::nullopt;
    }
    // The read reserved room for the largest song.
    song.squeeze();
    return song;
}

// The size is read before the file is opened, so that a huge file is refused unread, and
// anything but a regular file (a pipe would wait for a writer) is never opened.
bool SongFile::openIfSong(QFile &file)
{
    const QFileInfo info(file.fileName());
    return info.isFile() && info.size() <= FluidSynthPlayer::MaxSongBytes
        && file.open(QIODevice::ReadOnly)
        && file.read(MidiFileSignature.size()) == MidiFileSignature;
}
