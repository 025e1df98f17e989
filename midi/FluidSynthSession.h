#pragma once

#include "FadeOut.h"
#include "KnownLoudness.h"
#include "LoudnessAnalysis.h"
#include "LoudnessLeveller.h"
#include "MidiChannelScan.h"
#include "PlayerSession.h"
#include "SongPasses.h"

#include <QByteArray>
#include <QString>

#include <fluidsynth.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

#include <sys/types.h>

struct FluidSynthLibrary;

// FluidSynth for FluidSynthPlayer: the synthesiser, its General MIDI sound font, the song that
// plays in a gapless loop at its measured loudness (LoudnessAnalysis, or KnownLoudness for the
// songs the build measured), and the audio driver.
// Every call but the constructor and renderFrames() comes from the worker's thread. FluidSynth
// itself is loaded by setUp() (see FluidSynthLibrary); without it, or without a sound font, the
// session stays silent.
//
// Two threads use the synthesiser: the worker, which changes songs and measures them, and the
// audio driver's, which renders. They take turns under m_renderMutex: every render, and every
// change to the player, the channels and the effects, holds it (a song deleted while the audio
// thread renders it corrupts FluidSynth's memory). While a song's loudness is measured
// (m_analysis), the synthesiser renders for the measure and the output hears silence; the
// worker lets go of the lock between the measure's blocks, so the output never waits long.
// Opening and closing the output never hold it: the driver's thread needs it to finish a
// period.
//
// A song that stops or gives way to another fades out (FadeOut) rather than stopping
// mid-note, and the output stays open until the fade has reached the speakers; whatever still
// sounds in the synthesiser then ends at once, unheard, so that the next song starts from
// silence.
class FluidSynthSession : public PlayerSession
{
public:
    // Any thread. Before the worker opens any connection, names the stream the sound server
    // shows (Output::SoundServer).
    FluidSynthSession(Output output, const QString &soundFontFolder);
    ~FluidSynthSession() override = default;

    FluidSynthSession(const FluidSynthSession &) = delete;
    FluidSynthSession &operator=(const FluidSynthSession &) = delete;

    bool setUp() override;
    void carryOut(const Request &request, const Overtaken &overtaken) override;
    bool songPlays() const override { return m_player != nullptr; }
    bool audioOutputIsOpen() const override { return m_driver != nullptr; }
    // Once the output has played the fade of the last song to its end, and the sound server
    // has taken silence after it; until then the worker asks again after its next linger.
    void closeAudioOutput() override;
    void keepAudioOutputAlive() override;
    void tearDown() override;

    // Output::Memory, once set up and every request carried out: frames of stereo audio.
    void renderFrames(float *left, float *right, int frames);

    // For the table of known loudness, on the thread that set the session up and with no
    // request carried out: the song's loudness measured as before it plays (nothing for a file
    // that cannot be played), and what the measure depends on besides the song (see
    // KnownLoudness::identity()).
    std::optional<float> measureLoudness(const QString &path);
    QByteArray soundFontIdentity() const { return m_soundFontIdentity; }

private:
    bool loadSoundFont();
    const QByteArray *song(const Request &request);
    void readSong(const QString &path);
    bool startSong(const QByteArray &song, const Overtaken &overtaken);
    void resetSynthForSong();
    void resetWithoutInstruments();
    std::optional<float> measureLoudness(const QByteArray &song, const Overtaken &overtaken);
    void startAnalysis(const QByteArray &song);
    bool renderAnalysisBlock();
    float endAnalysis();
    void silence();
    void fadeOutSong();
    void endEveryVoice();
    void deletePlayer();
    void openAudioOutput();
    bool audioOutputHasStopped() const;
    bool audioOutputHasGoneQuiet();
    void closeDriver();

    // The audio driver's thread, and renderFrames().
    static int renderForDriver(void *session, int frames, int, float **, int outputs, float **out);
    void render(float *left, float *right, int frames);

    const Output m_output;
    const QString m_soundFontFolder;

    std::mutex m_renderMutex; // the turns of the worker and the output, above

    // Owned by the worker; render() uses m_fluid and m_synth only once the worker has set
    // them up.
    // m_fluid stays null when FluidSynth cannot be loaded.
    const FluidSynthLibrary *m_fluid = nullptr;
    fluid_settings_t *m_settings = nullptr;
    fluid_synth_t *m_synth = nullptr;
    fluid_audio_driver_t *m_driver = nullptr;
    // The driver's thread, once it has asked for music (0 before): its end, which the driver
    // does not tell, is the output's end.
    std::atomic<pid_t> m_outputThread { 0 };
    std::chrono::steady_clock::time_point m_outputOpened;
    fluid_player_t *m_player = nullptr; // guarded by m_renderMutex
    std::unique_ptr<SongPasses> m_passes; // m_player's; guarded by m_renderMutex
    LoudnessLeveller m_leveller; // guarded by m_renderMutex
    FadeOut m_fade; // guarded by m_renderMutex
    // Frames the output has rendered with nothing to play since the last fade ended. Guarded
    // by m_renderMutex.
    long long m_quietFrames = 0;
    std::chrono::steady_clock::time_point m_stopped; // the last silence()
    // Set while a song's loudness is measured: the output hears silence. Guarded by
    // m_renderMutex.
    std::optional<LoudnessAnalysis> m_analysis;
    int m_soundFontId = -1; // none loaded
    QByteArray m_soundFontIdentity;
    KnownLoudness m_knownLoudness; // for the sound font loaded
    std::uint64_t m_songOpening = 0; // the opening m_song was read for; 0 for none
    std::optional<QByteArray> m_song;
    MidiChannelScan::Facts m_songFacts; // of m_song
};
