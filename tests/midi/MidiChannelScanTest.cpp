/*
 * Builds small MIDI files byte by byte and checks what the scan makes of them: which channels may
 * sound a note before a program change has chosen their instrument, and whether any time passes
 * while the song plays. The helpers nest, from bytes to events to chunks to whole files, and two
 * tables of such files feed the parameterised tests. The last two tests damage a good file
 * instead. Where a file cannot be read with certainty, the cautious answer is expected: every
 * channel, and time that passes.
 */
#include "MidiBytes.h"

#include "midi/MidiChannelScan.h"

#include <gtest/gtest.h>

#include <ostream>

#include <cctype>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

using MidiChannelScan::Channels;

namespace {

// The answer expected for files the scan cannot follow, since any channel might then need its
// default.
const Channels Every = Channels().set();

// Channels count from 0, as in the low four bits of a status byte: 0x99 plays on channel 9. An
// empty list means that no channel keeps the default.
Channels channels(std::initializer_list<int> numbers)
{
    Channels set;
    for (const int number : numbers) {
        set.set(number);
    }
    return set;
}

QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray result;
    for (const int value : values) {
        // The cast keeps the bit pattern where char is signed, so 0x90 is still stored as the byte
        // 0x90.
        result.append(static_cast<char>(value));
    }
    return result;
}

// An event after `delta` ticks.
QByteArray at(int delta, std::initializer_list<int> event)
{
    QByteArray result;
    // Seven bits a byte, with the high bit set on all but the last: 480 is 3 * 128 + 96 and
    // becomes 0x83 0x60. The event that follows may lack its status byte, which is how the cases
    // make running status.
    MidiBytes::appendVariableLength(result, static_cast<std::uint32_t>(delta));
    return result + bytes(event);
}

const QByteArray EndOfTrack = at(0, { 0xFF, 0x2F, 0x00 });

QByteArray chunk(const char *id, const QByteArray &body)
{
    QByteArray result(id);
    // The length counts the body alone, not the eight bytes of id and length before it.
    MidiBytes::appendBigEndian(result, static_cast<std::uint32_t>(body.size()), 4);
    return result + body;
}

// A format 1 file of the given tracks, each closed with its end of track.
QByteArray song(const std::vector<QByteArray> &tracks)
{
    QByteArray header;
    MidiBytes::appendBigEndian(header, 1, 2);
    // Taken from the list, so count and tracks agree until a case cuts the file.
    MidiBytes::appendBigEndian(header, static_cast<std::uint32_t>(tracks.size()), 2);
    MidiBytes::appendBigEndian(header, MidiBytes::TicksPerBeat, 2);
    QByteArray result = chunk("MThd", header);
    for (const QByteArray &track : tracks) {
        // Added even if the track already has an end, so a case can place events after its own
        // EndOfTrack and still have a well-formed chunk.
        result += chunk("MTrk", track + EndOfTrack);
    }
    return result;
}

struct ScanCase
{
    const char *name;
    QByteArray song;
    Channels expected;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const ScanCase &scan, std::ostream *out)
{
    *out << scan.name;
}

// The case's name in test listings, as GoogleTest allows it.
template<typename Case>
std::string caseName(const ::testing::TestParamInfo<Case> &info)
{
    std::string name;
    for (const char *c = info.param.name; *c; ++c) {
        // Only letters, digits and underscores may stand in a test name, so "no tracks" becomes
        // "no_tracks". The cast is needed because isalnum is undefined for negative values.
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    }
    return name;
}

class ChannelScan : public ::testing::TestWithParam<ScanCase>
{
};

TEST_P(ChannelScan, FindsTheChannelsThatPlayTheResetInstrument)
{
    EXPECT_EQ(MidiChannelScan::channelsPlayingDefaultPreset(GetParam().song), GetParam().expected);
}

// Both events are on channel 0 and take no ticks, so the order in which they are joined decides
// which comes first.
const QByteArray Note0 = at(0, { 0x90, 60, 100 });
const QByteArray Program0 = at(0, { 0xC0, 40 });
// A track of ordinary music, for the files that go wrong elsewhere.
const QByteArray Violin = Program0 + Note0 + at(480, { 0x80, 60, 0 });

// Within a track the order of events decides; between tracks the summed ticks do. A program change
// at 0x4000 (16384) comes after a note at 0x3FFF (16383), so channel 0 keeps its default, and on
// equal ticks it keeps it too, as either may come first. The unknown chunk goes in at byte 14,
// right behind the header chunk: 4 for the id, 4 for the length, 6 for the body.
const std::vector<ScanCase> scanCases {
    { "note before its program change keeps the default", song({ Note0 + Program0 }),
        channels({ 0 }) },
    { "program change first lets it go", song({ Violin }), channels({}) },
    { "channels without notes let it go", song({ at(0, { 0xB3, 7, 100 }) }), channels({}) },
    { "drums without a program change keep the kit", song({ Violin + at(0, { 0x99, 36, 100 }) }),
        channels({ 9 }) },
    { "drums with a program change let it go",
        song({ at(0, { 0xC9, 0 }) + at(0, { 0x99, 36, 100 }) }), channels({}) },
    { "a note-on of velocity 0 is no note",
        song({ at(0, { 0x93, 60, 0 }) + at(0, { 0xC3, 5 }) + at(0, { 0x93, 60, 90 }) }),
        channels({}) },
    { "running status carries notes",
        song({ at(0, { 0x93, 60, 0 }) + at(10, { 61, 90 }) + at(0, { 0xC3, 5 }) }),
        channels({ 3 }) },
    { "running status after a one-byte message",
        song({ at(0, { 0xC4, 5 }) + at(0, { 6 }) + at(0, { 0x95, 60, 90 }) }), channels({ 5 }) },
    { "meta events and every channel message are stepped over",
        song({ at(0, { 0xFF, 0x03, 4, 'S', 'o', 'n', 'g' }) + at(0, { 0xA1, 60, 10 })
            + at(0, { 0xB1, 0, 0 }) + at(0, { 0xD1, 20 }) + at(0, { 0xE1, 0, 64 })
            + at(0, { 0xC1, 20 }) + at(0, { 0x91, 60, 90 }) + at(0, { 0x92, 60, 90 }) }),
        channels({ 2 }) },
    { "an earlier tick in a later track wins",
        song({ at(10, { 0xC0, 5 }), at(5, { 0x90, 60, 90 }) }), channels({ 0 }) },
    { "a later tick in a later track loses",
        song({ at(0, { 0xC0, 5 }), at(480, { 0x90, 60, 90 }) }), channels({}) },
    { "same tick in two tracks is uncertain", song({ at(0, { 0xC0, 5 }), at(0, { 0x90, 60, 90 }) }),
        channels({ 0 }) },
    { "deltas add up across long variable lengths",
        song({ at(0x4000, { 0xC0, 5 }), at(0x3FFF, { 0x90, 60, 90 }) }), channels({ 0 }) },
    { "unknown chunks are skipped", song({ Violin }).insert(14, chunk("XFIH", bytes({ 1, 2, 3 }))),
        channels({}) },
    { "events after the end of the track do not count", song({ Violin + EndOfTrack + Note0 }),
        channels({}) },
    { "no tracks", song({}), channels({}) },
    { "system exclusive may reset the synthesiser",
        song({ at(0, { 0xF0, 5, 0x7E, 0x7F, 0x09, 0x01, 0xF7 }) + Violin }), Every },
    { "an escaped system exclusive likewise", song({ at(0, { 0xF7, 1, 0xFA }) + Violin }), Every },
    { "data without a status", song({ at(0, { 60, 90 }) + Violin }), Every },
    { "running status does not outlive a meta event",
        song({ Program0 + at(0, { 0xFF, 0x01, 0 }) + at(0, { 5 }) }), Every },
    { "a status where data belongs", song({ at(0, { 0xC0, 0x90 }) + Violin }), Every },
    { "a system common message", song({ at(0, { 0xF1, 0 }) + Violin }), Every },
    { "a variable length of five bytes",
        song({ bytes({ 0x81, 0x80, 0x80, 0x80, 0x00, 0xC0, 5 }) + Violin }), Every },
    { "a meta event longer than its track", song({ at(0, { 0xFF, 0x01, 100, 'x' }) }), Every },
    { "nothing", {}, Every },
    { "text", "just some text\n", Every },
    { "a short header", chunk("MThd", bytes({ 0, 1, 0, 1 })) + chunk("MTrk", Violin), Every },
    { "fewer tracks than the header says", song({ Violin, Violin }).left(song({ Violin }).size()),
        Every },
};

// Names must still differ once caseName has replaced their punctuation, as GoogleTest refuses
// duplicates.
INSTANTIATE_TEST_SUITE_P(Songs, ChannelScan, ::testing::ValuesIn(scanCases), caseName<ScanCase>);

struct TimeCase
{
    const char *name;
    QByteArray song;
    bool advancesTime;
};

void PrintTo(const TimeCase &time, std::ostream *out)
{
    *out << time.name;
}

class SongTime : public ::testing::TestWithParam<TimeCase>
{
};

TEST_P(SongTime, TellsSongsThatPassInNoTime)
{
    EXPECT_EQ(MidiChannelScan::scan(GetParam().song).advancesTime, GetParam().advancesTime);
}

// A tempo event holds three bytes, highest first: 600000 is 0x0927C0 and gives 09 27 C0. Values
// above 0xFFFFFF do not fit.
QByteArray tempo(int delta, std::uint32_t microsecondsPerBeat)
{
    return at(delta,
        { 0xFF, 0x51, 3, int(microsecondsPerBeat >> 16), int(microsecondsPerBeat >> 8) & 0xFF,
            int(microsecondsPerBeat & 0xFF) });
}

// Time passes if some ticks go by under a tempo other than 0, and a tempo in one track governs all
// tracks. With tempo 0 after a beat, the first 480 ticks have already run at the default tempo.
// With a real tempo only at the end, Violin's 480 ticks are over before it applies, so nothing is
// left to take time.
const std::vector<TimeCase> timeCases {
    { "an ordinary song", song({ tempo(0, 600000) + Violin }), true },
    { "the default tempo", song({ Violin }), true },
    { "tempo 0 from the start", song({ tempo(0, 0) + Violin }), false },
    { "tempo 0 in another track", song({ tempo(0, 0), Violin }), false },
    { "tempo 0 after a beat", song({ Program0 + tempo(480, 0) + at(0, { 0x90, 60, 90 }) }), true },
    { "tempo 0, then a real tempo", song({ tempo(0, 0) + tempo(480, 500000) + Violin }), true },
    { "a real tempo only at the end", song({ tempo(0, 0) + Violin + tempo(0, 500000) }), false },
    { "no length", song({}), false },
    { "unreadable files are left to the player", "just some text\n", true },
};

INSTANTIATE_TEST_SUITE_P(Songs, SongTime, ::testing::ValuesIn(timeCases), caseName<TimeCase>);

TEST(ChannelScanOfDamagedFiles, EveryTruncationKeepsEveryChannel)
{
    // The program change and the note share tick 0 in different tracks, so channel 0 is uncertain
    // and kept.
    const QByteArray whole = song({ Violin, at(0, { 0xFF, 0x03, 2, 'D', 'r' }) + Note0 });
    // Shows that the undamaged file gets an answer other than Every; otherwise a scan that always
    // gave up would pass the loop below.
    ASSERT_EQ(MidiChannelScan::channelsPlayingDefaultPreset(whole), channels({ 0 }));
    // Runs from the empty file to one lacking just its last byte, the zero length of the final end
    // of track.
    for (qsizetype size = 0; size < whole.size(); ++size) {
        // A copy of its own, so that a read past the end is caught by the sanitisers.
        const QByteArray part(whole.constData(), size);
        EXPECT_EQ(MidiChannelScan::channelsPlayingDefaultPreset(part), Every) << size;
    }
}

TEST(ChannelScanOfDamagedFiles, HugeLengthsAreNoReason)
{
    const QByteArray whole = song({ Violin });
    // Byte 4 starts the header chunk's length, and byte 18 the track's: 14 bytes of header chunk
    // plus the 4 of "MTrk".
    for (const qsizetype position : { 4, 18 }) {
        QByteArray damaged = whole;
        // Four bytes replace four, so the file keeps its size and only the length lies, claiming
        // 4294967295 bytes.
        damaged.replace(position, 4, bytes({ 0xFF, 0xFF, 0xFF, 0xFF }));
        EXPECT_EQ(MidiChannelScan::channelsPlayingDefaultPreset(damaged), Every) << position;
    }
}

} // namespace
