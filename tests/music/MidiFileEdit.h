/*
 * Turns the delta times of a MIDI file into absolute ticks when reading and back into deltas when
 * writing, so that songs can be merged or joined by sorting and shifting ticks. parse() yields a
 * Song, or nothing for malformed bytes; the joining functions build a new Song out of parsed ones,
 * and write() makes a file of it. The end of a track is kept as a tick apart from the events, and
 * write() adds its marker again. Running status is spelled out while reading, so an event keeps
 * its meaning wherever it is moved.
 */
#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

// Reads standard MIDI files into their events and writes them back, to make new test songs out
// of existing ones: the same music as a type 0 file, or many songs one after another.
namespace MidiFileEdit {

struct Event
{
    // Counted from the start of the track, not from the event before.
    std::uint64_t tick = 0;
    QByteArray bytes; // as in the file, without the delta time and with its status byte
};

struct Track
{
    std::vector<Event> events;
    // May lie after the last event, when the track ends in silence.
    std::uint64_t endTick = 0; // where its end of track stands
};

struct Song
{
    int format = 1;
    int ticksPerBeat = 0;
    std::vector<Track> tracks;

    // Tracks may end at different ticks, so the latest end counts; 0 without tracks.
    std::uint64_t length() const
    {
        std::uint64_t end = 0;
        for (const Track &track : tracks) {
            end = std::max(end, track.endTick);
        }
        return end;
    }
};

namespace detail {

    // A cursor over bytes it does not own: they have to outlive it and the views it hands out.
    // Reading beyond the end gives nothing instead of a value.
    class Reader
    {
    public:
        explicit Reader(QByteArrayView bytes)
            : m_bytes(bytes)
        { }

        bool atEnd() const { return m_position >= m_bytes.size(); }
        qsizetype position() const { return m_position; }

        std::optional<std::uint8_t> byte()
        {
            if (atEnd()) {
                return std::nullopt;
            }
            return static_cast<std::uint8_t>(m_bytes[m_position++]);
        }

        // The bytes 01 E0 give 1 * 256 + 224 = 480. Takes at most four bytes, as more would push
        // the first ones out of the value. A read that fails midway has still moved past the bytes
        // it found.
        std::optional<std::uint32_t> bigEndian(int size)
        {
            std::uint32_t value = 0;
            for (int i = 0; i < size; ++i) {
                const auto next = byte();
                if (!next) {
                    return std::nullopt;
                }
                value = (value << 8) | *next;
            }
            return value;
        }

        // Each byte carries seven bits, and its top bit says that another follows: 83 60 gives 3 *
        // 128 + 96 = 480. A fourth byte that still announces another is refused, which keeps
        // values within 28 bits.
        std::optional<std::uint32_t> variableLength()
        {
            std::uint32_t value = 0;
            for (int i = 0; i < 4; ++i) {
                const auto next = byte();
                if (!next) {
                    return std::nullopt;
                }
                value = (value << 7) | (*next & 0x7F);
                if (!(*next & 0x80)) {
                    return value;
                }
            }
            return std::nullopt;
        }

        // Compares with what is left rather than adding to the position, so a huge length from a
        // damaged file cannot overflow. On failure the position stays where it was.
        std::optional<QByteArrayView> take(std::uint32_t size)
        {
            if (size > static_cast<std::uint64_t>(m_bytes.size() - m_position)) {
                return std::nullopt;
            }
            const QByteArrayView part = m_bytes.sliced(m_position, size);
            m_position += size;
            return part;
        }

        // What was read since an earlier position(), which start has to be.
        QByteArrayView since(qsizetype start) const
        {
            return m_bytes.sliced(start, m_position - start);
        }

    private:
        QByteArrayView m_bytes;
        qsizetype m_position = 0;
    };

    // Writes the lowest size bytes, highest first: 480 in two bytes is 01 E0. Anything above them
    // is dropped.
    inline void appendBigEndian(QByteArray &bytes, std::uint32_t value, int size)
    {
        for (int shift = (size - 1) * 8; shift >= 0; shift -= 8) {
            bytes.append(static_cast<char>((value >> shift) & 0xFF));
        }
    }

    // Collects groups of seven bits from the lowest up and then reverses them. For 480 that is 60,
    // then 83 with its top bit set, written as 83 60. Zero still gives one byte.
    inline void appendVariableLength(QByteArray &bytes, std::uint64_t value)
    {
        QByteArray reversed;
        reversed.append(static_cast<char>(value & 0x7F));
        while ((value >>= 7) != 0) {
            reversed.append(static_cast<char>((value & 0x7F) | 0x80));
        }
        std::reverse(reversed.begin(), reversed.end());
        bytes.append(reversed);
    }

    // For channel messages: program change (C0) and channel pressure (D0) carry one data byte, the
    // others two.
    inline int dataBytes(std::uint8_t status)
    {
        const std::uint8_t kind = status & 0xF0;
        return kind == 0xC0 || kind == 0xD0 ? 1 : 2;
    }

    // Adds up the delta times into absolute ticks. Nothing is returned when an event is cut short
    // or a data byte comes with no status to belong to.
    inline std::optional<Track> readTrack(QByteArrayView chunk)
    {
        Reader reader(chunk);
        Track track;
        std::uint64_t tick = 0;
        std::uint8_t runningStatus = 0;
        while (!reader.atEnd()) {
            const auto delta = reader.variableLength();
            if (!delta) {
                return std::nullopt;
            }
            tick += *delta;
            const qsizetype start = reader.position();
            const auto leading = reader.byte();
            if (!leading) {
                return std::nullopt;
            }
            QByteArray bytes;
            if (*leading == 0xFF) {
                const auto type = reader.byte();
                const auto length = reader.variableLength();
                if (!type || !length || !reader.take(*length)) {
                    return std::nullopt;
                }
                // The marker becomes endTick instead of an event, and whatever follows it in the
                // chunk is ignored.
                if (*type == 0x2F) {
                    track.endTick = tick;
                    return track;
                }
                bytes = reader.since(start).toByteArray();
            } else if (*leading == 0xF0 || *leading == 0xF7) {
                const auto length = reader.variableLength();
                if (!length || !reader.take(*length)) {
                    return std::nullopt;
                }
                bytes = reader.since(start).toByteArray();
                // A system exclusive event ends running status, so the next channel message needs
                // its own status byte.
                runningStatus = 0;
            } else {
                std::uint8_t status = *leading;
                if (status & 0x80) {
                    runningStatus = status;
                    bytes.append(static_cast<char>(status));
                } else if (runningStatus) {
                    status = runningStatus;
                    // The leading byte is already the first data byte here. After 90 3C 40, the
                    // bytes 3E 40 are kept as 90 3E 40.
                    bytes.append(static_cast<char>(status)).append(static_cast<char>(*leading));
                } else {
                    return std::nullopt;
                }
                // Counts what is already there: a note on reads two more bytes after its status,
                // but only one under running status.
                while (bytes.size() < 1 + dataBytes(status)) {
                    const auto data = reader.byte();
                    if (!data) {
                        return std::nullopt;
                    }
                    bytes.append(static_cast<char>(*data));
                }
            }
            track.events.push_back({ tick, bytes });
        }
        // Without a marker the track ends at its last event.
        track.endTick = tick;
        return track;
    }

} // namespace detail

inline std::optional<Song> parse(QByteArrayView file)
{
    detail::Reader reader(file);
    const auto id = reader.take(4);
    const auto headerLength = reader.bigEndian(4);
    // A header longer than six bytes is accepted; it is taken whole below, and the fields beyond
    // the first three are passed over.
    if (!id || *id != QByteArrayView("MThd") || !headerLength || *headerLength < 6) {
        return std::nullopt;
    }
    const auto header = reader.take(*headerLength);
    if (!header) {
        return std::nullopt;
    }
    detail::Reader fields(*header);
    Song song;
    song.format = static_cast<int>(fields.bigEndian(2).value_or(0));
    const std::uint32_t trackCount = fields.bigEndian(2).value_or(0);
    song.ticksPerBeat = static_cast<int>(fields.bigEndian(2).value_or(0));
    // A file with fewer tracks than its header promises is accepted with those it has. Chunks of
    // other kinds are skipped and not counted.
    while (song.tracks.size() < trackCount && !reader.atEnd()) {
        const auto chunkId = reader.take(4);
        const auto length = reader.bigEndian(4);
        const auto chunk = length ? reader.take(*length) : std::nullopt;
        if (!chunkId || !chunk) {
            return std::nullopt;
        }
        if (*chunkId != QByteArrayView("MTrk")) {
            continue;
        }
        auto track = detail::readTrack(*chunk);
        if (!track) {
            return std::nullopt;
        }
        song.tracks.push_back(std::move(*track));
    }
    return song;
}

// Events have to be in order of their ticks, as the unsigned difference between neighbours would
// wrap otherwise. Ticks 0, 480, 480 are written as deltas 0, 480, 0.
inline QByteArray write(const Song &song)
{
    QByteArray file("MThd");
    detail::appendBigEndian(file, 6, 4);
    detail::appendBigEndian(file, static_cast<std::uint32_t>(song.format), 2);
    detail::appendBigEndian(file, static_cast<std::uint32_t>(song.tracks.size()), 2);
    detail::appendBigEndian(file, static_cast<std::uint32_t>(song.ticksPerBeat), 2);
    for (const Track &track : song.tracks) {
        QByteArray chunk;
        std::uint64_t tick = 0;
        for (const Event &event : track.events) {
            detail::appendVariableLength(chunk, event.tick - tick);
            chunk.append(event.bytes);
            tick = event.tick;
        }
        // An end before the last event is moved up to it, giving a delta of 0.
        detail::appendVariableLength(chunk, std::max(track.endTick, tick) - tick);
        // The length is given because the last byte is a zero, which would end the string early.
        chunk.append("\xFF\x2F\x00", 3);
        file.append("MTrk");
        detail::appendBigEndian(file, static_cast<std::uint32_t>(chunk.size()), 4);
        file.append(chunk);
    }
    return file;
}

// The same music in one track, a type 0 file; events of the same moment keep the order of
// their tracks.
inline Song mergedIntoOneTrack(const Song &song)
{
    Song merged { 0, song.ticksPerBeat, { Track {} } };
    Track &only = merged.tracks.front();
    for (const Track &track : song.tracks) {
        only.events.insert(only.events.end(), track.events.begin(), track.events.end());
    }
    // The tracks were appended in turn, so a stable sort keeps, say, a tempo in the first track
    // ahead of the notes of later tracks at the same tick.
    std::stable_sort(only.events.begin(), only.events.end(),
        [](const Event &a, const Event &b) { return a.tick < b.tick; });
    only.endTick = song.length();
    return merged;
}

// The songs one after another, each track of the result carrying the same track of each song
// in turn: as many tracks as the song with most, however many songs. All must count the same
// ticks per beat.
inline Song oneAfterAnother(const std::vector<Song> &songs)
{
    Song result { 1, songs.empty() ? 0 : songs.front().ticksPerBeat, {} };
    std::uint64_t offset = 0;
    for (const Song &song : songs) {
        if (result.tracks.size() < song.tracks.size()) {
            result.tracks.resize(song.tracks.size());
        }
        for (size_t i = 0; i < song.tracks.size(); ++i) {
            for (Event event : song.tracks[i].events) {
                // With a first song of 960 ticks, an event at 480 in the second lands on 1440.
                event.tick += offset;
                result.tracks[i].events.push_back(std::move(event));
            }
        }
        offset += song.length();
    }
    // Tracks that are shorter or missing in some songs still end with the whole.
    for (Track &track : result.tracks) {
        track.endTick = offset;
    }
    return result;
}

// The songs one after another, over and over, until the file holds at least the given number
// of bytes; empty when the songs hold no events at all.
inline QByteArray repeatedUntil(const std::vector<Song> &songs, qsizetype atLeastBytes)
{
    const qsizetype onceBytes = write(oneAfterAnother(songs)).size();
    // Without tracks a file is only its header, however often it is repeated, so the loop below
    // would never reach the size.
    if (songs.empty() || onceBytes <= write(oneAfterAnother({})).size()) {
        return {};
    }
    std::vector<Song> list;
    QByteArray file;
    while (file.size() < atLeastBytes) {
        // An estimate that may fall short, because the rounds share one set of headers; the loop
        // then adds more, at least one round each time. With 1000 bytes for one round and 10500
        // wanted, it begins with ten rounds.
        const qsizetype rounds = std::max<qsizetype>(1, (atLeastBytes - file.size()) / onceBytes);
        for (qsizetype i = 0; i < rounds; ++i) {
            list.insert(list.end(), songs.begin(), songs.end());
        }
        file = write(oneAfterAnother(list));
    }
    return file;
}

} // namespace MidiFileEdit
