#pragma once

#include "LatestRequestWorker.h"
#include "MidiBackend.h"
#include "PlayerSession.h"

#include <QString>

#include <memory>

class FluidSynthSession;

// Plays one MIDI file at a time in a gapless loop through FluidSynth and a General MIDI sound
// font. Every FluidSynth call, every read of a song file and every wait for the sound server
// happens on a worker thread, which always carries out the latest request: the caller never
// waits for a sound font to load, a file to be read or an audio device to answer. The sound
// font is loaded when the first song is asked for (at once for Output::Memory). Before a song
// plays, the worker renders excerpts of it ahead to find its loudness, for LoudnessLeveller.
//
// The audio output is open only while a song plays, and for a moment after it stops so that a
// switch of songs keeps it: silence costs nothing, and closing the output also drops what the
// sound server still holds of the song. Rendering and every change of song take
// turns under one lock, so a song is never deleted while the audio thread renders it. A sound
// server that goes away takes the output with it; while a song plays, and at every play, the
// worker opens a new one, so the music comes back with the server.
//
// Without an audio device, or without FluidSynth installed, the player stays silent and says
// nothing: the messages of FluidSynth and libasound go to the "brivando.fluidsynth" logging
// category, off by default. FluidSynth itself is loaded by the worker (see FluidSynthLibrary).
//
// The worker and its waits are LatestRequestWorker's; what makes a file a song is SongFile's;
// everything FluidSynth is FluidSynthSession's.
class FluidSynthPlayer : public MidiBackend
{
public:
    // Output::Memory: no audio driver; the caller pulls samples with renderFrames().
    using Output = PlayerSession::Output;

    static constexpr int SampleRate = 44100;
    // Voices at once: FluidSynth's default. Dense arrangements hold 130 and more (a sustained
    // chord of strings takes two voices a note, and notes ring on through the pedal); past the
    // limit FluidSynth ends voices early, and with 64 whole passages lose their tails. Idle
    // voices cost nothing to render.
    static constexpr int Polyphony = 256;
    // Frames the audio driver renders and hands to the sound server at a time, about 93 ms.
    // Background music needs no low latency, and every period wakes both this program and
    // the sound server: FluidSynth's default of 64 frames wakes them 690 times a second.
    static constexpr int PeriodFrames = 4096;
    // Larger than any real song (an hour of General MIDI is well under 1 MB): a bigger file
    // is refused like one that is no MIDI file.
    static constexpr qint64 MaxSongBytes = 16 * 1024 * 1024;
    static constexpr auto DefaultSoundFontFolder = "/usr/share/sounds/sf2";
    // How the desktop's volume mixer, the player's only volume control, shows the music: the
    // program's name, its icon (the desktop entry's), and the role of a game's sound.
    static constexpr auto StreamApplicationName = "Brivando";
    static constexpr auto StreamIconName = "brivando";
    static constexpr auto StreamRole = "game";

    explicit FluidSynthPlayer(Output output = Output::SoundServer,
        const QString &soundFontFolder = QString::fromLatin1(DefaultSoundFontFolder));
    // Waits at most LatestRequestWorker::ExitWait for the worker. One stuck in the audio driver (a
    // sound server that no longer answers) is left behind: it owns everything it still uses, and
    // the process ends without it.
    ~FluidSynthPlayer() override;

    FluidSynthPlayer(const FluidSynthPlayer &) = delete;
    FluidSynthPlayer &operator=(const FluidSynthPlayer &) = delete;

    // Looks only at the file's size and header; the worker reads the song when it is played.
    SongFile::Check open(const QString &path) override;
    void playLooped() override;
    void stop() override;
    void close() override;

    // Output::Memory only (tests and benchmarks): waits until the sound font is loaded and
    // every request so far has been carried out, then renders frames of stereo audio.
    void renderFrames(float *left, float *right, int frames);

    // Waits until the worker has finished setting up; true when a sound font was loaded.
    bool waitUntilReady();

private:
    std::shared_ptr<FluidSynthSession> m_session;
    LatestRequestWorker m_worker; // after m_session: ends before the player lets go of it
};
