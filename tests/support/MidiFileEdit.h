/*
 * Parsing turns a file's bytes into a Song whose events carry absolute ticks, and writing turns
 * those ticks back into delta times. In between, songs can be merged or joined by moving and
 * shifting events, with no deltas to recompute. The end of a track is kept as a tick rather than
 * as an event, so joining tracks leaves no stray end markers, and the writer adds one per track.
 * Malformed input yields nullopt instead of a partial song.
 */
#pragma once

#include "MidiBytes.h"

#include "midi/MidiByteReader.h"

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
    // Absolute, counted from the start of the track; the writer needs events in ascending order of
    // it.
    std::uint64_t tick = 0;
    QByteArray bytes; // as in the file, without the delta time and with its status byte
};

struct Track
{
    std::vector<Event> events;
    std::uint64_t endTick = 0; // where its end of track stands
};

struct Song
{
    int format = 1;
    int ticksPerBeat = 0;
    std::vector<Track> tracks;

    // The latest end of any track, trailing silence included; 0 for a song without tracks.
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

    // Data bytes after a channel message's status. The low four bits hold the channel and are
    // masked off, so 0xC5 counts as 0xC0 and takes one byte, while 0x95 takes two.
    inline int dataBytes(std::uint8_t status)
    {
        const std::uint8_t kind = status & 0xF0;
        return kind == 0xC0 || kind == 0xD0 ? 1 : 2;
    }

    inline std::optional<Track> readTrack(QByteArrayView chunk)
    {
        MidiByteReader reader(chunk);
        Track track;
        std::uint64_t tick = 0;
        std::uint8_t runningStatus = 0;
        while (!reader.atEnd()) {
            const auto delta = reader.variableLength();
            if (!delta) {
                return std::nullopt;
            }
            tick += *delta;
            // Taken after the delta time, so the slices below begin at the status byte.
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
                // Reading stops at the end marker, and anything after it in the chunk is ignored.
                if (*type == 0x2F) {
                    track.endTick = tick;
                    return track;
                }
                bytes = chunk.sliced(start, reader.position() - start).toByteArray();
            } else if (*leading == 0xF0 || *leading == 0xF7) {
                const auto length = reader.variableLength();
                if (!length || !reader.take(*length)) {
                    return std::nullopt;
                }
                bytes = chunk.sliced(start, reader.position() - start).toByteArray();
                // A system exclusive event cancels running status: a data byte straight after it
                // has no status to borrow and fails the parse.
                runningStatus = 0;
            } else {
                std::uint8_t status = *leading;
                if (status & 0x80) {
                    runningStatus = status;
                    bytes.append(static_cast<char>(status));
                } else if (runningStatus) {
                    status = runningStatus;
                    // The leading byte is already the first data byte here. Writing the status out
                    // makes the event complete on its own, so it can be moved next to events of
                    // other tracks: after 0x90 60 100, a bare 62 100 is stored as 0x90 62 100.
                    bytes.append(static_cast<char>(status)).append(static_cast<char>(*leading));
                } else {
                    return std::nullopt;
                }
                // The size includes the status byte, and under running status one data byte too,
                // so a repeated 0xC0 message reads nothing more here.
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
        // A chunk without an end marker ends at its last event.
        track.endTick = tick;
        return track;
    }

} // namespace detail

inline std::optional<Song> parse(QByteArrayView file)
{
    MidiByteReader reader(file);
    const auto id = reader.take(4);
    const auto headerLength = reader.bigEndian(4);
    if (!id || *id != QByteArrayView("MThd") || !headerLength || *headerLength < 6) {
        return std::nullopt;
    }
    // Takes the whole declared header, even beyond six bytes, so that the reader stands at the
    // first chunk.
    const auto header = reader.take(*headerLength);
    if (!header) {
        return std::nullopt;
    }
    MidiByteReader fields(*header);
    Song song;
    song.format = static_cast<int>(fields.bigEndian(2).value_or(0));
    const std::uint32_t trackCount = fields.bigEndian(2).value_or(0);
    song.ticksPerBeat = static_cast<int>(fields.bigEndian(2).value_or(0));
    // A file with fewer tracks than its header declares is accepted.
    while (song.tracks.size() < trackCount && !reader.atEnd()) {
        const auto chunkId = reader.take(4);
        const auto length = reader.bigEndian(4);
        const auto chunk = length ? reader.take(*length) : std::nullopt;
        if (!chunkId || !chunk) {
            return std::nullopt;
        }
        // Chunks of other kinds are already consumed at this point and do not count as tracks.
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

inline QByteArray write(const Song &song)
{
    QByteArray file("MThd");
    MidiBytes::appendBigEndian(file, 6, 4);
    MidiBytes::appendBigEndian(file, static_cast<std::uint32_t>(song.format), 2);
    MidiBytes::appendBigEndian(file, static_cast<std::uint32_t>(song.tracks.size()), 2);
    MidiBytes::appendBigEndian(file, static_cast<std::uint32_t>(song.ticksPerBeat), 2);
    for (const Track &track : song.tracks) {
        QByteArray chunk;
        std::uint64_t tick = 0;
        for (const Event &event : track.events) {
            // The subtraction is unsigned, so an event earlier than the one before it would wrap
            // to a huge delta.
            MidiBytes::appendVariableLength(chunk, static_cast<std::uint32_t>(event.tick - tick));
            chunk.append(event.bytes);
            tick = event.tick;
        }
        // An end before the last event is moved up to it: with the last event at 960, an end at
        // 480 gives delta 0 and one at 1440 gives 480.
        MidiBytes::appendVariableLength(
            chunk, static_cast<std::uint32_t>(std::max(track.endTick, tick) - tick));
        // The explicit length keeps the final zero byte, which would otherwise end the string.
        chunk.append("\xFF\x2F\x00", 3);
        file.append("MTrk");
        MidiBytes::appendBigEndian(file, static_cast<std::uint32_t>(chunk.size()), 4);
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
    // Must be stable: tracks were appended in order, and a program change has to stay ahead of a
    // note at the same tick.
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
                event.tick += offset;
                result.tracks[i].events.push_back(std::move(event));
            }
        }
        // Advances by the longest track, so all tracks of the next song start together: after
        // songs of 960 and 480 ticks, a third starts at 1440.
        offset += song.length();
    }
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
    // Without any track the file is just its 14-byte header and would never grow, so the loop
    // below would not end.
    if (songs.empty() || onceBytes <= write(oneAfterAnother({})).size()) {
        return {};
    }
    std::vector<Song> list;
    QByteArray file;
    while (file.size() < atLeastBytes) {
        // Only an estimate, as the headers are written once however many rounds there are; the
        // size is measured again after each pass. With 1000 bytes a round and 10500 wanted, the
        // first pass adds ten rounds, and later ones at least one each.
        const qsizetype rounds = std::max<qsizetype>(1, (atLeastBytes - file.size()) / onceBytes);
        for (qsizetype i = 0; i < rounds; ++i) {
            list.insert(list.end(), songs.begin(), songs.end());
        }
        file = write(oneAfterAnother(list));
    }
    return file;
}

} // namespace MidiFileEdit
