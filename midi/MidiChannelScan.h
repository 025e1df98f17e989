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

} // namespace MidiChannelScan
