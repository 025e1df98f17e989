#pragma once

#include <alsa/asoundlib.h>
#include <fluidsynth.h>

// The FluidSynth and libasound functions the player calls, looked up at run time. Linking the
// libraries would load FluidSynth and the forty-odd libraries behind it (SDL, JACK, PulseAudio,
// glib, ...) before main(), slowing every start for music that only a worker thread needs,
// and only once a song is asked for. The headers give the types, so a signature cannot drift.
//
// Each member is named after the C function it points to.
struct FluidSynthLibrary
{
#define BRIVANDO_FLUIDSYNTH_FUNCTIONS(X)                                                           \
    X(fluid_set_log_function)                                                                      \
    X(fluid_version_str)                                                                           \
    X(new_fluid_settings)                                                                          \
    X(delete_fluid_settings)                                                                       \
    X(fluid_settings_setint)                                                                       \
    X(fluid_settings_setnum)                                                                       \
    X(fluid_settings_setstr)                                                                       \
    X(new_fluid_synth)                                                                             \
    X(delete_fluid_synth)                                                                          \
    X(fluid_synth_sfload)                                                                          \
    X(fluid_synth_set_bank_offset)                                                                 \
    X(fluid_synth_system_reset)                                                                    \
    X(fluid_synth_program_change)                                                                  \
    X(fluid_synth_program_select)                                                                  \
    X(fluid_synth_get_program)                                                                     \
    X(fluid_synth_cc)                                                                              \
    X(fluid_synth_get_cc)                                                                          \
    X(fluid_synth_pitch_bend)                                                                      \
    X(fluid_synth_get_pitch_bend)                                                                  \
    X(fluid_synth_pitch_wheel_sens)                                                                \
    X(fluid_synth_get_pitch_wheel_sens)                                                            \
    X(fluid_synth_channel_pressure)                                                                \
    X(fluid_synth_handle_midi_event)                                                               \
    X(fluid_synth_all_sounds_off)                                                                  \
    X(fluid_synth_set_interp_method)                                                               \
    X(fluid_synth_write_float)                                                                     \
    X(new_fluid_audio_driver2)                                                                     \
    X(delete_fluid_audio_driver)                                                                   \
    X(new_fluid_player)                                                                            \
    X(delete_fluid_player)                                                                         \
    X(fluid_player_add_mem)                                                                        \
    X(fluid_player_play)                                                                           \
    X(fluid_player_stop)                                                                           \
    X(fluid_player_set_loop)                                                                       \
    X(fluid_player_get_total_ticks)                                                                \
    X(fluid_player_seek)                                                                           \
    X(fluid_player_set_tick_callback)                                                              \
    X(fluid_player_set_playback_callback)                                                          \
    X(fluid_player_get_current_tick)

#define BRIVANDO_ASOUND_FUNCTIONS(X) X(snd_lib_error_set_handler)

#define BRIVANDO_DECLARE_FUNCTION(name) decltype(&::name) name = nullptr;
    BRIVANDO_FLUIDSYNTH_FUNCTIONS(BRIVANDO_DECLARE_FUNCTION)
    BRIVANDO_ASOUND_FUNCTIONS(BRIVANDO_DECLARE_FUNCTION)
#undef BRIVANDO_DECLARE_FUNCTION

    static constexpr auto FluidSynthSoname = "libfluidsynth.so.3";
    static constexpr auto AsoundSoname = "libasound.so.2";

    // Loads both libraries on the first call, from whichever thread makes it; they and this
    // table stay for the rest of the run, also while the process exits (a worker stuck in a
    // sound server may still be inside them). Null when a library or any function is missing:
    // the player then stays silent, as without a sound device.
    static const FluidSynthLibrary *instance();
};
