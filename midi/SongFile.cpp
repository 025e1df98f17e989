#include "SongFile.h"

#include "FluidSynthPlayer.h"
#include "RmidFile.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>

namespace {

constexpr QByteArrayView MidiFileSignature = "MThd";

} // namespace

SongFile::Check SongFile::check(const QString &path)
{
    QFile file(path);
    return { openIfSong(file) };
}

std::optional<QByteArray> SongFile::read(const QString &path)
{
    QFile file(path);
    if (openIfSong(file) != Problem::None || !file.seek(0)) {
        return std::nullopt;
    }
    // One byte more than a song may have tells a file that grew since the check.
    QByteArray bytes = file.read(FluidSynthPlayer::MaxSongBytes + 1);
    if (bytes.size() > FluidSynthPlayer::MaxSongBytes) {
        return std::nullopt;
    }
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    const std::optional<RmidFile::Part> part = RmidFile::midiPart(buffer);
    if (!part) {
        return std::nullopt;
    }
    QByteArray song = bytes.mid(part->offset, part->size);
    if (!song.startsWith(MidiFileSignature)) {
        return std::nullopt;
    }
    // The read reserved room for the largest song.
    song.squeeze();
    return song;
}

// The size is read before the file is opened, so that a huge file is refused unread, and
// anything but a regular file (a pipe would wait for a writer) is never opened.
SongFile::Problem SongFile::openIfSong(QFile &file)
{
    const QFileInfo info(file.fileName());
    if (!info.isFile()) {
        return Problem::CannotBeRead;
    }
    if (info.size() == 0) {
        return Problem::Empty;
    }
    if (info.size() > FluidSynthPlayer::MaxSongBytes) {
        return Problem::TooLarge;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        return Problem::CannotBeRead;
    }
    const std::optional<RmidFile::Part> part = RmidFile::midiPart(file);
    if (!part || !file.seek(part->offset)
        || file.read(MidiFileSignature.size()) != MidiFileSignature) {
        return Problem::NotMidi;
    }
    return Problem::None;
}
