#pragma once

#include "MidiBackend.h"

#include <QByteArray>
#include <QString>

#include <fluidsynth/types.h>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

struct FluidSynthLibrary;

// Plays one MIDI file at a time in a gapless loop through FluidSynth and a General MIDI sound
// font. The synthesiser, the sound font and the audio output are set up on a worker thread
// when the first song is asked for (at once for Output::Memory), so
// the caller never waits for a sound font to load or an audio device to answer; a song asked
// for before that is finished starts as soon as it is. Every FluidSynth call is made on the
// worker, which always carries out the latest request.
//
// Without an audio device, or without FluidSynth installed, the player stays silent and says
// nothing: the messages of FluidSynth and libasound go to the "brivando.fluidsynth" logging
// category, off by default. FluidSynth itself is loaded by the worker (see FluidSynthLibrary).
class FluidSynthPlayer : public MidiBackend
{
public:
    enum class Output
    {
        SoundServer, // PulseAudio (or PipeWire through it), else ALSA
        Memory, // no audio driver; the caller pulls samples with renderFrames()
    };

    static constexpr int SampleRate = 44100;
    // Voices at once. Melody, chords, bass and drums hold a dozen notes, two voices each for
    // stereo samples; past the limit FluidSynth ends the quietest fading voices first, which
    // no one hears. Every voice of FluidSynth's default 256 would cost memory.
    static constexpr int Polyphony = 64;
    static constexpr auto DefaultSoundFontFolder = "/usr/share/sounds/sf2";

    explicit FluidSynthPlayer(Output output = Output::SoundServer,
        const QString &soundFontFolder = QString::fromLatin1(DefaultSoundFontFolder));
    ~FluidSynthPlayer() override;

    FluidSynthPlayer(const FluidSynthPlayer &) = delete;
    FluidSynthPlayer &operator=(const FluidSynthPlayer &) = delete;

    bool open(const QString &path) override;
    void playLooped() override;
    void stop() override;
    void close() override;

    // Output::Memory only (tests and benchmarks): waits until the sound font is loaded and
    // every request so far has been carried out, then renders frames of stereo audio.
    void renderFrames(float *left, float *right, int frames);

    // Waits until the worker has finished setting up; true when a sound font was loaded.
    bool waitUntilReady();

private:
    struct Request
    {
        QByteArray song;
        bool playing = false;
    };

    void changeRequest(const std::function<void(Request &)> &change);
    void run();
    void setUp();
    bool loadSoundFont();
    void startAudioDriver();
    void carryOut(const Request &request);
    void startSong(const QByteArray &song);
    void silence();
    void setEffectLevels(double reverb, double chorus);
    void tearDown();

    const Output m_output;
    const QString m_soundFontFolder;

    std::mutex m_mutex;
    std::condition_variable m_changed;
    // Guarded by m_mutex.
    Request m_request;
    std::uint64_t m_requested = 0;
    std::uint64_t m_carriedOut = 0;
    bool m_ready = false;
    bool m_hasSoundFont = false;
    bool m_quit = false;

    // Owned by the worker; renderFrames() uses m_fluid and m_synth only once the worker is
    // ready. m_fluid stays null when FluidSynth cannot be loaded.
    const FluidSynthLibrary *m_fluid = nullptr;
    fluid_settings_t *m_settings = nullptr;
    fluid_synth_t *m_synth = nullptr;
    fluid_audio_driver_t *m_driver = nullptr;
    fluid_player_t *m_player = nullptr;
    int m_soundFontId = -1; // none loaded
    double m_reverbLevel = 0.0;
    double m_chorusLevel = 0.0;

    std::thread m_worker; // last: starts once everything above exists
};
