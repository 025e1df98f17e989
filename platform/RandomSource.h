#pragma once

#include <cstdint>
#include <functional>
#include <random>

// The program's one pseudo-random generator, shared by the deal and the song choices.
// It is reseeded from a high-resolution clock at every new game; tests hand in their own
// seed source so a deal can be fixed.
class RandomSource
{
public:
    using SeedSource = std::function<std::uint64_t()>;

    RandomSource();
    explicit RandomSource(SeedSource seedSource);

    void reseedFromClock();

    // A uniform draw r with 0 <= r < n; 0 when n <= 0. Every call advances the generator,
    // also when n is 0. A seed gives the same draws with any compiler and standard library.
    int below(int n);

private:
    // The generator's next 32-bit output times range.
    std::uint64_t scaledDraw(std::uint32_t range);

    static constexpr int DrawBits = 32;
    SeedSource m_seedSource;
    std::mt19937 m_engine;
};
