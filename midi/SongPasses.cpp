#include "SongPasses.h"

#include "FluidSynthLibrary.h"

namespace {

constexpr int LoopForever = -1;
constexpr int NoPressure = 0; // where a reset leaves it; FluidSynth does not tell it

// Controllers whose setting acts on another: data entry and increments change whichever
// parameter the song selected last, and the selections only matter to those.
constexpr int DataEntry = 6;
constexpr int DataEntryFine = 38;
constexpr int FirstParameterController = 96; // increment, decrement, the four selections
constexpr int LastParameterController = 101;

} // namespace

SongPasses::SongPasses(const FluidSynthLibrary &fluid, fluid_synth_t *synth,
    const MidiChannelScan::Channels &keepInstrument)
    : m_fluid(fluid)
    , m_synth(synth)
    , m_keepInstrument(keepInstrument)
{
    for (int channel = 0; channel < MidiChannelScan::ChannelCount; ++channel) {
        m_start[size_t(channel)] = channelState(channel);
    }
}

void SongPasses::attach(fluid_player_t *player)
{
    m_player = player;
    m_fluid.fluid_player_set_playback_callback(player, forwardEvent, this);
    m_fluid.fluid_player_set_tick_callback(player, noticeTick, this);
}

int SongPasses::forwardEvent(void *passes, fluid_midi_event_t *event)
{
    auto *self = static_cast<SongPasses *>(passes);
    self->atTick(self->m_fluid.fluid_player_get_current_tick(self->m_player));
    return self->m_fluid.fluid_synth_handle_midi_event(self->m_synth, event);
}

// FluidSynth calls this first on the song's first tick, once it has loaded the song. Looped, a
// song that fails to load (a truncated file) or lasts no time at all would restart again and
// again inside one pass of FluidSynth's player, locking up the audio thread; so the song
// starts out played once, and loops from here if it lasts. Finding the length walks every
// event of the song, so it is done only this once.
int SongPasses::noticeTick(void *passes, int tick)
{
    auto *self = static_cast<SongPasses *>(passes);
    if (!self->m_loopDecided) {
        self->m_loopDecided = true;
        if (self->m_fluid.fluid_player_get_total_ticks(self->m_player) > 0) {
            self->m_fluid.fluid_player_set_loop(self->m_player, LoopForever);
        }
    }
    self->atTick(tick);
    return FLUID_OK;
}

void SongPasses::atTick(int tick)
{
    if (tick < m_lastTick) {
        for (int channel = 0; channel < MidiChannelScan::ChannelCount; ++channel) {
            restore(channel, m_start[size_t(channel)]);
        }
    }
    m_lastTick = tick;
}

SongPasses::Channel SongPasses::channelState(int channel) const
{
    Channel state;
    for (int controller = 0; controller < ControllerCount; ++controller) {
        if (isRestored(controller)) {
            m_fluid.fluid_synth_get_cc(
                m_synth, channel, controller, &state.controllers[size_t(controller)]);
        }
    }
    m_fluid.fluid_synth_get_pitch_bend(m_synth, channel, &state.pitchBend);
    m_fluid.fluid_synth_get_pitch_wheel_sens(m_synth, channel, &state.pitchWheelSensitivity);
    m_fluid.fluid_synth_get_program(
        m_synth, channel, &state.soundFontId, &state.bank, &state.program);
    return state;
}

// Only what differs is set: every setting reaches the voices still ringing.
void SongPasses::restore(int channel, const Channel &start)
{
    const Channel now = channelState(channel);
    for (int controller = 0; controller < ControllerCount; ++controller) {
        const int value = start.controllers[size_t(controller)];
        if (isRestored(controller) && now.controllers[size_t(controller)] != value) {
            m_fluid.fluid_synth_cc(m_synth, channel, controller, value);
        }
    }
    if (now.pitchBend != start.pitchBend) {
        m_fluid.fluid_synth_pitch_bend(m_synth, channel, start.pitchBend);
    }
    if (now.pitchWheelSensitivity != start.pitchWheelSensitivity) {
        m_fluid.fluid_synth_pitch_wheel_sens(m_synth, channel, start.pitchWheelSensitivity);
    }
    m_fluid.fluid_synth_channel_pressure(m_synth, channel, NoPressure);
    const bool sameInstrument = now.soundFontId == start.soundFontId && now.bank == start.bank
        && now.program == start.program;
    if (m_keepInstrument[size_t(channel)] && !sameInstrument) {
        m_fluid.fluid_synth_program_select(
            m_synth, channel, start.soundFontId, start.bank, start.program);
    }
}

bool SongPasses::isRestored(int controller)
{
    return controller != DataEntry && controller != DataEntryFine
        && (controller < FirstParameterController || controller > LastParameterController);
}
