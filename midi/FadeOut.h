#pragma once

#include <vector>

// The last moments of a song that is stopped or replaced: rendered ahead from the song as it
// sounds, fading to silence, and played by the output before anything else. A song cut off
// mid-note ends with a step, which a listener hears as a click; the synthesiser's own release
// of its voices follows each instrument's envelope and can ring on for seconds.
class FadeOut
{
public:
    static constexpr double Seconds = 0.03;

    explicit FadeOut(int sampleRate);

    // True while the output has not yet played the whole fade.
    bool pending() const { return m_played < frames(); }
    int frames() const { return static_cast<int>(m_left.size()); }

    // Where the caller renders the song's next frames(), levelled as the output would play
    // them; start() then fades them.
    float *left() { return m_left.data(); }
    float *right() { return m_right.data(); }
    void start();

    // Copies what the output has not yet played of the fade to the start of its buffers, at
    // most frames; returns how many frames it copied.
    int play(float *left, float *right, int frames);

private:
    std::vector<float> m_left;
    std::vector<float> m_right;
    int m_played = 0;
};
