#pragma once

// Brings every song to about the same loudness without touching its own dynamics, and keeps
// every sample below full scale. General MIDI files differ by 25 dB and more in level, which
// no fixed gain of the synthesiser can even out: a gain that lets a full orchestra through
// unclipped leaves a solo flute barely audible. Two stages, with one gain for both channels:
// - one gain for the whole song, found from its loudness before it plays (LoudnessMeter): a
//   quiet introduction stays as far below the loud part as its author wrote it, on the first
//   pass and on every repeat;
// - a peak limiter that takes any sample that would still pass the ceiling down to it at once
//   and lets go over a few tens of milliseconds.
class LoudnessLeveller
{
public:
    static constexpr float TargetRms = 0.08F; // -22 dBFS: loud enough, with room for peaks
    static constexpr float Ceiling = 0.89F; // -1 dBFS

    explicit LoudnessLeveller(int sampleRate);

    // A new song of the given loudness, as LoudnessMeter::loudness() gives it; 0 for a song
    // that sounds nothing, which is left as it is.
    void startSong(float loudness);

    // Levels stereo audio in place.
    void process(float *left, float *right, int frames);

private:
    float limited(float left, float right);

    const float m_releaseCoefficient; // per frame, the limiter letting go
    float m_gain = 1.0F;
    float m_limiterGain = 1.0F;
};
