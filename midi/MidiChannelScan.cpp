/*
 * Walks the chunks of a MIDI file once to find which channels start with a note and whether the
 * song takes any time. scan() checks the header, passes each track chunk to scanTrack() and merges
 * the results, since the tracks sound together; advancesTime() then judges the tempo changes of
 * them all. A read that fails comes back empty from MidiByteReader and ends the whole scan with
 * the cautious answer: every channel, and time passing.
 */
#include "MidiChannelScan.h"

#include "MidiByteReader.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace MidiChannelScan {

namespace {

    constexpr QByteArrayView HeaderId = "MThd";
    constexpr QByteArrayView TrackId = "MTrk";
    constexpr std::uint32_t HeaderLength = 6;
    constexpr int ChunkIdSize = 4;

    constexpr std::uint8_t StatusBit = 0x80;
    constexpr std::uint8_t MetaEvent = 0xFF;
    constexpr std::uint8_t EndOfTrack = 0x2F;
    constexpr std::uint8_t SetTempo = 0x51;
    constexpr std::uint32_t TempoBytes = 3;
    // Microseconds a beat until a song sets its tempo: 120 beats a minute.
    constexpr std::uint32_t DefaultTempo = 500000;
    constexpr std::uint8_t FirstSystemStatus = 0xF0;
    constexpr std::uint8_t ChannelMask = 0x0F;
    constexpr std::uint8_t KindMask = 0xF0;
    constexpr std::uint8_t NoteOn = 0x90;
    constexpr std::uint8_t ProgramChange = 0xC0;
    constexpr std::uint8_t ChannelPressure = 0xD0;

    const Channels AllChannels = Channels().set();

    enum class Event
    {
        Note,
        Program,
    };

    struct FirstEvent
    {
        std::uint64_t tick = 0;
        Event event = Event::Note;
    };

    using FirstEvents = std::array<std::optional<FirstEvent>, ChannelCount>;

    struct TempoChange
    {
        std::uint64_t tick = 0;
        std::uint32_t microsecondsPerBeat = DefaultTempo;
    };

    struct TrackFacts
    {
        FirstEvents first;
        std::vector<TempoChange> tempos;
        std::uint64_t endTick = 0;
    };

    // The number of data bytes after a channel status: 0xC5 is of kind 0xC0 and has one, 0x93 is
    // of kind 0x90 and has two. System statuses, 0xF0 and up, do not get this far.
    int dataByteCount(std::uint8_t status)
    {
        const std::uint8_t kind = status & KindMask;
        return kind == ProgramChange || kind == ChannelPressure ? 1 : 2;
    }

    // The first note or program change of each channel in one track, its tempo changes and its
    // length; nullopt when the track cannot be read with certainty.
    std::optional<TrackFacts> scanTrack(MidiByteReader track)
    {
        TrackFacts facts;
        FirstEvents &first = facts.first;
        // The running tick is the end tick itself, so however the loop ends, it holds the time of
        // the last event, the end of track included.
        std::uint64_t &tick = facts.endTick;
        std::uint8_t runningStatus = 0;
        while (!track.atEnd()) {
            const auto delta = track.variableLength();
            auto leading = track.byte();
            if (!delta || !leading) {
                return std::nullopt;
            }
            // Deltas count from the event before. Each can be as large as 2^28 - 1, so 17 of them
            // could overflow 32 bits.
            tick += *delta;
            std::uint8_t status = *leading;
            std::optional<std::uint8_t> firstData;
            if (status & StatusBit) {
                if (status >= FirstSystemStatus) {
                    // A meta event ends running status: a data byte right after it has no status
                    // to belong to and makes the track unreadable.
                    runningStatus = 0;
                    if (status == MetaEvent) {
                        const auto type = track.byte();
                        const auto length = track.variableLength();
                        const auto data = length ? track.take(*length) : std::nullopt;
                        // A length of 0 gives an empty view, which still counts as data; a length
                        // past the end of the chunk gives none.
                        if (!type || !data) {
                            return std::nullopt;
                        }
                        if (*type == EndOfTrack) {
                            break;
                        }
                        // The size check also guarantees that bigEndian() has its three bytes, so
                        // its result can be used unchecked. A tempo event of another size is
                        // passed over.
                        if (*type == SetTempo && data->size() == TempoBytes) {
                            const auto tempo = MidiByteReader(*data).bigEndian(TempoBytes);
                            facts.tempos.push_back({ tick, *tempo });
                        }
                        continue;
                    }
                    // System exclusive messages can reset the synthesiser or turn a channel into a
                    // drum channel; anything else has no place in a file.
                    return std::nullopt;
                }
                runningStatus = status;
            } else {
                if (!runningStatus) {
                    return std::nullopt;
                }
                // With running status the byte just read is already data. After 90 3C 40 in
                // hexadecimal, the bytes 00 3E 40 are a delta of 0 and a second note on the same
                // channel.
                firstData = status;
                status = runningStatus;
            }
            std::array<std::uint8_t, 2> data {};
            for (int i = 0; i < dataByteCount(status); ++i) {
                const auto next = (i == 0 && firstData) ? firstData : track.byte();
                // A byte with its top bit set would be a new status in the middle of a message.
                if (!next || (*next & StatusBit)) {
                    return std::nullopt;
                }
                data[i] = *next;
            }
            const std::uint8_t kind = status & KindMask;
            // A note-on with velocity 0 is a note-off, so it does not count as a channel's first
            // note.
            const bool isNote = kind == NoteOn && data[1] != 0;
            if (!isNote && kind != ProgramChange) {
                continue;
            }
            std::optional<FirstEvent> &channel = first[status & ChannelMask];
            if (!channel) {
                channel = FirstEvent { tick, isNote ? Event::Note : Event::Program };
            }
        }
        return facts;
    }

    // Whether any tick before the end takes time: at a tempo of 0 a whole song passes in no
    // time at all, and a player looping it would loop as fast as it can.
    bool advancesTime(std::vector<TempoChange> tempos, std::uint64_t endTick)
    {
        // The list holds one track's changes after another's. A stable sort keeps that order at
        // equal ticks, where the last change wins.
        std::stable_sort(tempos.begin(), tempos.end(),
            [](const TempoChange &a, const TempoChange &b) { return a.tick < b.tick; });
        TempoChange current;
        for (const TempoChange &change : tempos) {
            if (change.tick >= endTick) {
                break;
            }
            // The stretch between two changes runs at the earlier one's tempo. With a tempo of 0
            // at tick 0, 500000 at tick 96 and the end at 192, the first stretch takes no time and
            // the last return finds the second.
            if (current.microsecondsPerBeat > 0 && change.tick > current.tick) {
                return true;
            }
            current = change;
        }
        return current.microsecondsPerBeat > 0 && endTick > current.tick;
    }

} // namespace

Channels channelsPlayingDefaultPreset(QByteArrayView song)
{
    return scan(song).playingDefaultPreset;
}

Facts scan(QByteArrayView song)
{
    const Facts uncertain { AllChannels, true };
    MidiByteReader file(song);
    const auto id = file.take(ChunkIdSize);
    const auto headerLength = file.bigEndian(4);
    if (!id || *id != HeaderId || !headerLength || *headerLength < HeaderLength) {
        return uncertain;
    }
    const auto headerBytes = file.take(*headerLength);
    if (!headerBytes) {
        return uncertain;
    }
    // At least six bytes are here, so the reads below succeed; a longer header is accepted and its
    // extra bytes are ignored.
    MidiByteReader header(*headerBytes);
    header.bigEndian(2); // the format: FluidSynth plays the tracks of every format together
    const std::uint32_t trackCount = header.bigEndian(2).value_or(0);

    FirstEvents first;
    std::vector<TempoChange> tempos;
    std::uint64_t endTick = 0;
    // Across tracks the order of events at the same tick is up to the player.
    std::array<bool, ChannelCount> uncertainOrder {};
    // Only track chunks count towards trackCount. Each pass uses up at least eight bytes or
    // returns, so a count far too high for the file cannot keep the loop going.
    for (std::uint32_t track = 0; track < trackCount;) {
        const auto chunkId = file.take(ChunkIdSize);
        const auto length = file.bigEndian(4);
        auto chunk = length ? file.take(*length) : std::nullopt;
        if (!chunkId || !chunk) {
            return uncertain;
        }
        if (*chunkId != TrackId) {
            continue; // an unknown chunk, skipped as players do
        }
        ++track;
        const auto facts = scanTrack(MidiByteReader(*chunk));
        if (!facts) {
            return uncertain;
        }
        tempos.insert(tempos.end(), facts->tempos.begin(), facts->tempos.end());
        endTick = std::max(endTick, facts->endTick);
        for (int channel = 0; channel < ChannelCount; ++channel) {
            const std::optional<FirstEvent> &candidate = facts->first[channel];
            std::optional<FirstEvent> &earliest = first[channel];
            if (!candidate) {
                continue;
            }
            // A strictly earlier event also settles a tie found before: a note and a program
            // change both at tick 10 leave the channel uncertain until a later track brings an
            // event at tick 5.
            if (!earliest || candidate->tick < earliest->tick) {
                earliest = candidate;
                uncertainOrder[channel] = false;
            } else if (candidate->tick == earliest->tick && candidate->event != earliest->event) {
                uncertainOrder[channel] = true;
            }
        }
    }

    Facts facts { {}, advancesTime(std::move(tempos), endTick) };
    for (int channel = 0; channel < ChannelCount; ++channel) {
        const std::optional<FirstEvent> &earliest = first[channel];
        // A channel with neither notes nor program changes stays unset, as it needs no instrument.
        facts.playingDefaultPreset[channel]
            = uncertainOrder[channel] || (earliest && earliest->event == Event::Note);
    }
    return facts;
}

} // namespace MidiChannelScan
