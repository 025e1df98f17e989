#pragma once

#include "MidiChannelScan.h"

#include <fluidsynth.h>

#include <array>

struct FluidSynthLibrary;

// Makes every pass of a looped song start from the synthesiser state the first pass started
// from. A song that sets its volume at the start and fades its expression at the end, or
// chooses other instruments for its ending, would otherwise begin every repeat as its end left
// the channels: silent, or in the wrong instruments. A reset of the synthesiser at the loop
// would do it too, but it cuts every note still ringing, with a click; this puts back only
// what the song changed, between the last event of one pass and the first of the next, and the
// notes ring on.
//
// The player's events and ticks pass through it (FluidSynth calls it on the thread that
// renders); it notices a new pass by the player's tick going back.
class SongPasses
{
public:
    // Takes the state of the channels as it is now, before the song's first event. The
    // instruments are put back only on the channels that play one before choosing theirs: the
    // others choose theirs again before they play.
    SongPasses(const FluidSynthLibrary &fluid, fluid_synth_t *synth,
        const MidiChannelScan::Channels &keepInstrument);

    SongPasses(const SongPasses &) = delete;
    SongPasses &operator=(const SongPasses &) = delete;

    // Routes the player's events and ticks through this, which must outlive the player. The
    // song loops from its first tick on, if it lasts.
    void attach(fluid_player_t *player);

private:
    static constexpr int ControllerCount = 120; // the rest are channel mode messages

    struct Channel
    {
        std::array<int, ControllerCount> controllers {};
        int pitchBend = 0;
        int pitchWheelSensitivity = 0;
        int soundFontId = 0;
        int bank = 0;
        int program = 0;
    };

    static int forwardEvent(void *passes, fluid_midi_event_t *event);
    static int noticeTick(void *passes, int tick);
    void atTick(int tick);
    Channel channelState(int channel) const;
    void restore(int channel, const Channel &start);
    static bool isRestored(int controller);

    const FluidSynthLibrary &m_fluid;
    fluid_synth_t *const m_synth;
    const MidiChannelScan::Channels m_keepInstrument;
    std::array<Channel, MidiChannelScan::ChannelCount> m_start;
    fluid_player_t *m_player = nullptr;
    int m_lastTick = 0;
    bool m_loopDecided = false;
};
