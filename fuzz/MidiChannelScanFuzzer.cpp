// Fuzzes the scan of a song file, which reads every file a player drops into the songs folder:
// any bytes scan without harm; a file the scan read to its end scans the same with more bytes
// after it (nothing past the tracks the header announces is read); and the channels that play
// before choosing an instrument do not depend on the order of the tracks, as only the earliest
// moment of each channel counts across tracks, and a tie between tracks is uncertain either way.
#include "midi/MidiChannelScan.h"

#include <QByteArray>
#include <QList>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>

namespace {

constexpr int IdSize = 4;
constexpr int LengthSize = 4;
constexpr qsizetype ShortestHeader = 6;
constexpr qsizetype TrackCountAt = IdSize + LengthSize + 2;

std::uint32_t bigEndian(QByteArrayView bytes, qsizetype at, int size)
{
    std::uint32_t value = 0;
    for (int i = 0; i < size; ++i)
        value = value << 8 | static_cast<std::uint8_t>(bytes[at + i]);
    return value;
}

// The song with the chunks that hold its announced tracks in reverse order; nothing when the
// file does not hold them all.
std::optional<QByteArray> withTracksReversed(QByteArrayView song)
{
    if (song.size() < IdSize + LengthSize || song.first(IdSize) != "MThd")
        return std::nullopt;
    const std::uint32_t headerLength = bigEndian(song, IdSize, LengthSize);
    if (headerLength < ShortestHeader || headerLength > std::uint32_t(song.size()))
        return std::nullopt;
    qsizetype at = IdSize + LengthSize + qsizetype(headerLength);
    if (at > song.size())
        return std::nullopt;
    const std::uint32_t trackCount = bigEndian(song, TrackCountAt, 2);
    QList<QByteArrayView> chunks;
    for (std::uint32_t tracks = 0; tracks < trackCount;) {
        if (song.size() - at < IdSize + LengthSize)
            return std::nullopt;
        const std::uint32_t length = bigEndian(song, at + IdSize, LengthSize);
        if (length > std::uint32_t(song.size() - at - IdSize - LengthSize))
            return std::nullopt;
        const qsizetype chunkSize = IdSize + LengthSize + qsizetype(length);
        if (song.sliced(at, IdSize) == "MTrk")
            ++tracks;
        chunks.append(song.sliced(at, chunkSize));
        at += chunkSize;
    }
    std::reverse(chunks.begin(), chunks.end());
    QByteArray reversed = song.first(IdSize + LengthSize + qsizetype(headerLength)).toByteArray();
    for (const QByteArrayView chunk : chunks)
        reversed.append(chunk);
    return reversed.append(song.sliced(at));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArrayView song(data, static_cast<qsizetype>(size));
    const MidiChannelScan::Facts facts = MidiChannelScan::scan(song);
    if (!facts.playingDefaultPreset.all()) {
        const QByteArray longer = song.toByteArray() + song.toByteArray();
        const MidiChannelScan::Facts again = MidiChannelScan::scan(longer);
        if (again.playingDefaultPreset != facts.playingDefaultPreset
            || again.advancesTime != facts.advancesTime) {
            std::abort();
        }
    }
    if (const std::optional<QByteArray> reversed = withTracksReversed(song)) {
        if (MidiChannelScan::channelsPlayingDefaultPreset(*reversed)
            != facts.playingDefaultPreset) {
            std::abort();
        }
    }
    return 0;
}
