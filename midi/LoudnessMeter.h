#pragma once

#include <vector>

// How loud a song is, from its rendered audio: the RMS of its louder passages, the way a
// listener judges a song's loudness by its main parts rather than its pauses and quiet
// introductions. The audio is cut into blocks of 400 ms; blocks near silence (below -70 dBFS)
// and then those more than 10 dB below the mean of the rest are left out, as loudness
// meters for broadcast do (EBU R 128), without their frequency weighting.
class LoudnessMeter
{
public:
    explicit LoudnessMeter(int sampleRate);

    void add(const float *left, const float *right, int frames);

    // 0 when nothing audible was added.
    float loudness() const;

private:
    const int m_blockFrames;
    double m_blockSum = 0.0;
    int m_blockFilled = 0;
    std::vector<double> m_blockMeanSquares;
};
