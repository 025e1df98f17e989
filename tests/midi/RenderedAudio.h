#pragma once

#include "midi/FadeOut.h"
#include "midi/FluidSynthPlayer.h"

#include <algorithm>
#include <cmath>
#include <vector>

// Pulls audio out of a FluidSynthPlayer with memory output and measures it.
namespace RenderedAudio {

// Well below the quietest passage of a General MIDI piano note, well above rounding noise.
inline constexpr double AudibleRms = 1e-3;

inline int frames(double seconds)
{
    return static_cast<int>(seconds * FluidSynthPlayer::SampleRate);
}

// Both channels of the next stretch, one after the other.
inline std::vector<float> next(FluidSynthPlayer &player, double seconds)
{
    const int count = frames(seconds);
    std::vector<float> samples(2 * static_cast<size_t>(count));
    player.renderFrames(samples.data(), samples.data() + count, count);
    return samples;
}

inline double rms(const std::vector<float> &samples)
{
    double sum = 0.0;
    for (const float sample : samples) {
        sum += double(sample) * sample;
    }
    return samples.empty() ? 0.0 : std::sqrt(sum / double(samples.size()));
}

inline float peak(const std::vector<float> &samples)
{
    float highest = 0.0F;
    for (const float sample : samples) {
        highest = std::max(highest, std::abs(sample));
    }
    return highest;
}

inline bool isAudible(const std::vector<float> &samples)
{
    return rms(samples) > AudibleRms;
}

// FluidSynth's effects keep a tiny offset against denormal numbers, so silence is not exactly
// zero; this is 100 dB below full scale.
inline constexpr float SilentPeak = 1e-5F;

// What sounds on right after a stop: the fade of the song, instead of a cut with a click.
inline constexpr double StopRampSeconds = FadeOut::Seconds;

inline bool isSilent(const std::vector<float> &samples)
{
    return peak(samples) < SilentPeak;
}

} // namespace RenderedAudio
