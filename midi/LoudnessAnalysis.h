#pragma once

#include "LoudnessMeter.h"

#include <QByteArray>

#include <fluidsynth.h>

#include <array>

struct FluidSynthLibrary;

// How loud a song is, measured before it plays on its opening and excerpts spread over the
// rest: a quiet introduction, a loud refrain and a soft ending each count. The excerpts are
// rendered at full speed on the synthesiser that is to play the song, a block at a time, so that
// the caller can give up between blocks when the song is no longer wanted.
//
// The analysis borrows the synthesiser from its construction to its destruction: it plays the
// song on a player of its own, with the effects as the song will play with them and without
// interpolation, and gives the synthesiser back with its interpolation as it was. Every call, the
// constructor and the destructor included, must come in the caller's turn with the audio output,
// and the output must not render from the synthesiser meanwhile (FluidSynthSession keeps both
// rules).
class LoudnessAnalysis
{
public:
    LoudnessAnalysis(const FluidSynthLibrary &fluid, fluid_synth_t *synth, const QByteArray &song);
    ~LoudnessAnalysis();

    LoudnessAnalysis(const LoudnessAnalysis &) = delete;
    LoudnessAnalysis &operator=(const LoudnessAnalysis &) = delete;

    // Renders the next block and measures it; the first loads the song.
    void renderNextBlock();
    bool finished() const;
    // Once finished(): as LoudnessMeter::loudness().
    float loudness() const { return m_meter.loudness(); }

private:
    static constexpr int BlockFrames = 4096;

    void render(int frames);

    const FluidSynthLibrary &m_fluid;
    fluid_synth_t *const m_synth;
    // The song's own; null when FluidSynth could not make one, which leaves nothing to measure.
    fluid_player_t *m_player = nullptr;
    LoudnessMeter m_meter;
    std::array<float, BlockFrames> m_left {};
    std::array<float, BlockFrames> m_right {};
    bool m_loaded = false;
    int m_totalTicks = 0;
    int m_excerpt = 0;
    int m_excerptFramesDone = 0;
};
