#include "LoudnessAnalysis.h"

#include "FluidSynthLibrary.h"
#include "FluidSynthPlayer.h"

namespace {

// The opening, which a player hears first and at every start, then excerpts from the rest at
// each quarter of the song.
constexpr int Excerpts = 4;
constexpr double OpeningSeconds = 12.0;
constexpr double ExcerptSeconds = 4.0;
constexpr int OpeningFrames = int(OpeningSeconds * FluidSynthPlayer::SampleRate);
constexpr int ExcerptFrames = int(ExcerptSeconds * FluidSynthPlayer::SampleRate);
// The first block rendered loads the song; FluidSynth's player runs once every 64 frames.
constexpr int LoadingFrames = 64;
constexpr int LoopForever = -1;
constexpr int AllChannels = -1;

int framesOf(int excerpt)
{
    return excerpt == 0 ? OpeningFrames : ExcerptFrames;
}

} // namespace

// The song is measured as the speakers play it, reverb and chorus included: songs that use
// them much sound several decibels louder with them. Reading the samples without
// interpolation changes the loudness by thousandths of a decibel and saves a sixth. The first
// sound waits for this measure.
LoudnessAnalysis::LoudnessAnalysis(
    const FluidSynthLibrary &fluid, fluid_synth_t *synth, const QByteArray &song)
    : m_fluid(fluid)
    , m_synth(synth)
    , m_meter(FluidSynthPlayer::SampleRate)
{
    m_fluid.fluid_synth_set_interp_method(m_synth, AllChannels, FLUID_INTERP_NONE);
    m_player = m_fluid.new_fluid_player(m_synth);
    if (m_player) {
        m_fluid.fluid_player_add_mem(m_player, song.constData(), static_cast<size_t>(song.size()));
        m_fluid.fluid_player_play(m_player);
    }
}

LoudnessAnalysis::~LoudnessAnalysis()
{
    if (m_player) {
        m_fluid.fluid_player_stop(m_player);
        m_fluid.delete_fluid_player(m_player);
    }
    m_fluid.fluid_synth_set_interp_method(m_synth, AllChannels, FLUID_INTERP_DEFAULT);
}

void LoudnessAnalysis::renderNextBlock()
{
    if (finished()) {
        return;
    }
    if (!m_loaded) {
        render(LoadingFrames);
        m_loaded = true;
        m_totalTicks = m_fluid.fluid_player_get_total_ticks(m_player);
        // Looping, the player never runs out of music before an excerpt ends.
        if (m_totalTicks > 0) {
            m_fluid.fluid_player_set_loop(m_player, LoopForever);
        }
        return;
    }
    if (m_excerptFramesDone >= framesOf(m_excerpt)) {
        ++m_excerpt;
        m_excerptFramesDone = 0;
        m_fluid.fluid_player_seek(
            m_player, int(static_cast<long long>(m_totalTicks) * m_excerpt / Excerpts));
    }
    render(BlockFrames);
    m_meter.add(m_left.data(), m_right.data(), BlockFrames);
    m_excerptFramesDone += BlockFrames;
}

// A song with nothing to play has nothing to measure, as its player will find.
bool LoudnessAnalysis::finished() const
{
    if (!m_player) {
        return true;
    }
    if (!m_loaded) {
        return false;
    }
    return m_totalTicks <= 0
        || (m_excerpt == Excerpts - 1 && m_excerptFramesDone >= framesOf(m_excerpt));
}

void LoudnessAnalysis::render(int frames)
{
    m_fluid.fluid_synth_write_float(m_synth, frames, m_left.data(), 0, 1, m_right.data(), 0, 1);
}
