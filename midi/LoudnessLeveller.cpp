#include "LoudnessLeveller.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float ReleaseSeconds = 0.05F;
// The gain stays within +-24 dB: enough for the quietest and loudest ordinary songs.
constexpr float LeastGain = 1.0F / 16;
constexpr float MostGain = 16.0F;

float perFrame(float seconds, int sampleRate)
{
    return std::exp(-1.0F / (seconds * float(sampleRate)));
}

} // namespace

LoudnessLeveller::LoudnessLeveller(int sampleRate)
    : m_releaseCoefficient(perFrame(ReleaseSeconds, sampleRate))
{ }

void LoudnessLeveller::startSong(float loudness)
{
    m_gain = loudness > 0.0F ? std::clamp(TargetRms / loudness, LeastGain, MostGain) : 1.0F;
    m_limiterGain = 1.0F;
}

void LoudnessLeveller::process(float *left, float *right, int frames)
{
    for (int i = 0; i < frames; ++i) {
        const float gain = m_gain * limited(left[i], right[i]);
        left[i] *= gain;
        right[i] *= gain;
    }
}

// The limiter's share of the gain for one frame: never past the ceiling.
float LoudnessLeveller::limited(float left, float right)
{
    const float peak = std::max(std::abs(left), std::abs(right)) * m_gain;
    const float released = 1.0F + m_releaseCoefficient * (m_limiterGain - 1.0F);
    m_limiterGain = peak * released > Ceiling ? Ceiling / peak : released;
    return m_limiterGain;
}
