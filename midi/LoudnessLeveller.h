#pragma once

// Brings every song to about the same loudness and keeps every sample below full scale.
// General MIDI files differ by 25 dB and more in level, which no fixed gain of the synthesiser
// can even out: a gain that lets a full orchestra through unclipped leaves a solo flute barely
// audible. Two stages, with one gain for both channels:
// - a slow level control that steers the loudness (RMS) towards one target, quick to come down
//   when a song is loud and slow to go up when it turns quiet, holding still through silence;
// - a peak limiter that takes any sample that would still pass the ceiling down to it at once
//   and lets go over a few tens of milliseconds.
class LoudnessLeveller
{
public:
    static constexpr float TargetRms = 0.08F; // -22 dBFS: loud enough, with room for peaks
    static constexpr float Ceiling = 0.89F; // -1 dBFS

    explicit LoudnessLeveller(int sampleRate);

    // A new song: its loudness is not known yet.
    void reset();

    // Levels stereo audio in place.
    void process(float *left, float *right, int frames);

private:
    void followLoudness(const float *left, const float *right, int frames);
    float limited(float gain, float left, float right);

    const float m_riseCoefficient; // per frame, while the song gets louder
    const float m_fallCoefficient; // per frame, while it gets quieter
    const float m_releaseCoefficient; // per frame, the limiter letting go
    float m_meanSquare = 0.0F; // of the song before levelling
    float m_gain = 1.0F;
    float m_limiterGain = 1.0F;
};
