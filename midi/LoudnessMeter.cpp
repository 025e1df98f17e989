/*
 * Gathers the squares of both channels into fixed-size blocks as audio arrives, and gates the
 * finished blocks when the loudness is asked for. A partly filled block carries over between calls
 * of add(), and one still unfilled at the end does not count.
 */
#include "LoudnessMeter.h"

#include <cmath>

namespace {

constexpr double BlockSeconds = 0.4;
constexpr double SilentMeanSquare = 1e-7; // -70 dBFS
constexpr double RelativeGate = 0.1; // -10 dB, in mean square

// The mean of the block mean squares at or above the floor; 0 for none.
double meanAbove(const std::vector<double> &meanSquares, double floor)
{
    double sum = 0.0;
    int count = 0;
    for (const double meanSquare : meanSquares) {
        if (meanSquare >= floor) {
            sum += meanSquare;
            ++count;
        }
    }
    return count > 0 ? sum / count : 0.0;
}

} // namespace

LoudnessMeter::LoudnessMeter(int sampleRate)
    : m_blockFrames(int(BlockSeconds * sampleRate))
{ }

void LoudnessMeter::add(const float *left, const float *right, int frames)
{
    for (int i = 0; i < frames; ++i) {
        m_blockSum += double(left[i]) * left[i] + double(right[i]) * right[i];
        if (++m_blockFilled == m_blockFrames) {
            m_blockMeanSquares.push_back(m_blockSum / (2.0 * m_blockFrames));
            m_blockSum = 0.0;
            m_blockFilled = 0;
        }
    }
}

float LoudnessMeter::loudness() const
{
    const double audible = meanAbove(m_blockMeanSquares, SilentMeanSquare);
    if (audible <= 0.0) {
        return 0.0F;
    }
    // The floor follows the first mean: block means of 0.01 and 0.0001 average 0.00505, which puts
    // it at 0.000505, so only the first counts and the result is 0.1.
    return float(std::sqrt(meanAbove(m_blockMeanSquares, audible * RelativeGate)));
}
