/*
 * Holds a short stereo fade that the caller renders into, start() shapes and play() hands out in
 * pieces.
 */
#include "FadeOut.h"

#include <algorithm>
#include <cmath>
#include <numbers>

FadeOut::FadeOut(int sampleRate)
    : m_left(static_cast<size_t>(Seconds * sampleRate))
    , m_right(m_left.size())
    , m_played(frames())
{ }

// A raised cosine from full level to nothing: no corner at either end.
void FadeOut::start()
{
    // Using i + 1 brings the last frame to zero: four frames get gains of about 0.85, 0.5, 0.15
    // and 0.
    const int count = frames();
    for (int i = 0; i < count; ++i) {
        const float gain
            = 0.5F + 0.5F * std::cos(std::numbers::pi_v<float> * float(i + 1) / float(count));
        m_left[size_t(i)] *= gain;
        m_right[size_t(i)] *= gain;
    }
    m_played = 0;
}

int FadeOut::play(float *left, float *right, int frames)
{
    const int count = std::min(frames, this->frames() - m_played);
    std::copy_n(m_left.begin() + m_played, count, left);
    std::copy_n(m_right.begin() + m_played, count, right);
    m_played += count;
    return count;
}
