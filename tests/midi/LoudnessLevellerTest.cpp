#include "midi/LoudnessLeveller.h"
#include "midi/LoudnessMeter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

constexpr int SampleRate = 44100;
constexpr int BlockFrames = 4096; // as the audio driver hands them over
constexpr float RoundingSlack = 1e-6F;

struct Levelled
{
    double rms = 0.0; // over the last second
    float peak = 0.0F; // over all
};

void tone(float amplitude, int start, std::vector<float> &left, std::vector<float> &right)
{
    for (size_t i = 0; i < left.size(); ++i) {
        const double phase = 2 * std::numbers::pi * 440.0 * double(start + int(i)) / SampleRate;
        left[i] = right[i] = amplitude * float(std::sin(phase));
    }
}

// A 440 Hz tone of the given amplitude for some seconds, measured by the meter and then played
// through the leveller in blocks.
Levelled levelTone(float amplitude, double seconds)
{
    const int total = int(seconds * SampleRate);
    std::vector<float> left(BlockFrames), right(BlockFrames);
    LoudnessMeter meter(SampleRate);
    for (int done = 0; done < total; done += BlockFrames) {
        tone(amplitude, done, left, right);
        meter.add(left.data(), right.data(), BlockFrames);
    }
    LoudnessLeveller leveller(SampleRate);
    leveller.startSong(meter.loudness());
    Levelled result;
    double lastSecondSum = 0.0;
    for (int done = 0; done < total; done += BlockFrames) {
        tone(amplitude, done, left, right);
        leveller.process(left.data(), right.data(), BlockFrames);
        for (int i = 0; i < BlockFrames; ++i) {
            result.peak = std::max({ result.peak, std::abs(left[i]), std::abs(right[i]) });
            if (done + i >= total - SampleRate) {
                lastSecondSum += double(left[i]) * left[i];
            }
        }
    }
    result.rms = std::sqrt(lastSecondSum / SampleRate);
    return result;
}

double decibels(double ratio)
{
    return 20 * std::log10(ratio);
}

class LoudnessLevellerTest : public ::testing::TestWithParam<float>
{
};

// From a whisper to well past full scale, a steady tone plays at the target loudness and no
// sample ever passes the ceiling.
TEST_P(LoudnessLevellerTest, BringsSteadyTonesToTheTargetWithoutPassingTheCeiling)
{
    constexpr double SettleSeconds = 3.0;
    constexpr double ToleranceDecibels = 1.0;
    const Levelled levelled = levelTone(GetParam(), SettleSeconds);
    EXPECT_NEAR(decibels(levelled.rms / LoudnessLeveller::TargetRms), 0.0, ToleranceDecibels);
    EXPECT_LE(levelled.peak, LoudnessLeveller::Ceiling * (1 + RoundingSlack));
}

// Peaks from -40 dBFS to past full scale, as FluidSynth renders them before any conversion.
INSTANTIATE_TEST_SUITE_P(
    Amplitudes, LoudnessLevellerTest, ::testing::Values(0.01F, 0.03F, 0.1F, 0.3F, 1.0F, 1.5F));

TEST(LoudnessLeveller, SilenceStaysSilentAndNearSilenceIsNotAmplifiedPastItsReach)
{
    EXPECT_EQ(levelTone(0.0F, 2.0).peak, 0.0F);
    constexpr float Whisper = 1e-5F; // -100 dBFS
    constexpr float MostGain = 16.0F;
    EXPECT_LE(levelTone(Whisper, 5.0).peak, Whisper * MostGain * 1.01F);
}

} // namespace
