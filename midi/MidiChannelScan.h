#pragma once

#include <QByteArrayView>

#include <bitset>

namespace MidiChannelScan {

inline constexpr int ChannelCount = 16;
using Channels = std::bitset<ChannelCount>;

// The channels of a standard MIDI file that play a note before any program change of theirs,
// and so sound with the instrument a reset gives them. Every channel when the file cannot be
// read with certainty (truncated, malformed, system exclusive messages that may reset the
// synthesiser, a note and a program change at the same moment in different tracks): a channel
// wrongly left without an instrument would be silent.
Channels channelsPlayingDefaultPreset(QByteArrayView song);

// What a player needs to know of a song before playing it, in one reading.
struct Facts
{
    // As channelsPlayingDefaultPreset().
    Channels playingDefaultPreset;
    // False when the whole song passes in no time (a tempo of 0): looped, it would spin. True
    // when the file cannot be read with certainty.
    bool advancesTime = true;
};

Facts scan(QByteArrayView song);

} // namespace MidiChannelScan
