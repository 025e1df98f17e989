#include "LoudnessLeveller.h"

#include <algorithm>
#include <cmath>

namespace {

// Loudness is followed block by block, and the gain glides across each block.
constexpr int BlockFrames = 64;
// The estimate of a song's loudness climbs within a fraction of a second, so a loud song is
// brought down before it has played a bar, and sinks over seconds, so the music keeps its
// dynamics and a pause does not swell what follows.
constexpr float RiseSeconds = 0.3F;
constexpr float FallSeconds = 2.0F;
constexpr float ReleaseSeconds = 0.05F;
// The gain stays within +-24 dB: enough for the quietest and loudest ordinary songs, and
// silence is never amplified into noise.
constexpr float LeastGain = 1.0F / 16;
constexpr float MostGain = 16.0F;
// A new song starts as if it were 12 dB below the target, where quiet arrangements lie; a loud
// one is brought down within the rise time, the limiter meanwhile keeping it below the ceiling.
constexpr float StartingGain = 4.0F;
// Passages more than 30 dB below the song's loudness, and near-silence, leave the estimate as
// it is: reverberation dying away, the pause before a loop starts again.
constexpr float GateBelowLoudness = 1.0F / 1000; // in mean square
constexpr float SilentMeanSquare = 1e-10F; // -100 dBFS

float perFrame(float seconds, int sampleRate)
{
    return std::exp(-1.0F / (seconds * float(sampleRate)));
}

} // namespace

LoudnessLeveller::LoudnessLeveller(int sampleRate)
    : m_riseCoefficient(perFrame(RiseSeconds, sampleRate))
    , m_fallCoefficient(perFrame(FallSeconds, sampleRate))
    , m_releaseCoefficient(perFrame(ReleaseSeconds, sampleRate))
{
    reset();
}

void LoudnessLeveller::reset()
{
    const float startingRms = TargetRms / StartingGain;
    m_meanSquare = startingRms * startingRms;
    m_gain = StartingGain;
    m_limiterGain = 1.0F;
}

void LoudnessLeveller::process(float *left, float *right, int frames)
{
    for (int start = 0; start < frames; start += BlockFrames) {
        const int count = std::min(BlockFrames, frames - start);
        followLoudness(left + start, right + start, count);
        const float wanted = std::clamp(TargetRms / std::sqrt(m_meanSquare), LeastGain, MostGain);
        const float step = (wanted - m_gain) / float(count);
        for (int i = start; i < start + count; ++i) {
            m_gain += step;
            const float gain = limited(m_gain, left[i], right[i]);
            left[i] *= gain;
            right[i] *= gain;
        }
        m_gain = wanted;
    }
}

void LoudnessLeveller::followLoudness(const float *left, const float *right, int frames)
{
    float sum = 0.0F;
    for (int i = 0; i < frames; ++i) {
        sum += left[i] * left[i] + right[i] * right[i];
    }
    const float meanSquare = sum / float(2 * frames);
    if (meanSquare < SilentMeanSquare || meanSquare < m_meanSquare * GateBelowLoudness) {
        return;
    }
    const float coefficient = std::pow(
        meanSquare > m_meanSquare ? m_riseCoefficient : m_fallCoefficient, float(frames));
    m_meanSquare = meanSquare + coefficient * (m_meanSquare - meanSquare);
}

// The gain for one frame with the limiter's share: never past the ceiling.
float LoudnessLeveller::limited(float gain, float left, float right)
{
    const float peak = std::max(std::abs(left), std::abs(right)) * gain;
    const float released = 1.0F + m_releaseCoefficient * (m_limiterGain - 1.0F);
    m_limiterGain = peak * released > Ceiling ? Ceiling / peak : released;
    return gain * m_limiterGain;
}
