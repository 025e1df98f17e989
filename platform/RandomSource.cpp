#include "RandomSource.h"

#include <atomic>
#include <chrono>

namespace {

std::uint64_t clockSeed()
{
    // The nanosecond clock alone could repeat for two games started in the same tick on a
    // coarse clock; the counter keeps every reseed of a run distinct.
    static std::atomic<std::uint64_t> counter { 0 };
    const auto now = std::chrono::high_resolution_clock::now().time_since_epoch();
    const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(now).count();
    return static_cast<std::uint64_t>(nanoseconds) ^ (++counter * 0x9E3779B97F4A7C15ULL);
}

} // namespace

RandomSource::RandomSource()
    : RandomSource(clockSeed)
{ }

RandomSource::RandomSource(SeedSource seedSource)
    : m_seedSource(std::move(seedSource))
{
    reseedFromClock();
}

void RandomSource::reseedFromClock()
{
    const std::uint64_t seed = m_seedSource();
    std::seed_seq sequence { static_cast<std::uint32_t>(seed),
        static_cast<std::uint32_t>(seed >> 32) };
    m_engine.seed(sequence);
}

// Lemire's multiply-and-shift: the high word of a 32-bit draw times n lies in 0 .. n - 1. Draws
// whose low word falls below 2^32 mod n are redrawn, which leaves every result exactly
// 2^32 div n draws, so the results are exactly uniform. Written out rather than left to
// std::uniform_int_distribution, whose algorithm each standard library chooses: a seed gives
// the same deal whichever library the program was built with.
int RandomSource::below(int n)
{
    if (n <= 0) {
        m_engine.discard(1);
        return 0;
    }
    const auto range = static_cast<std::uint32_t>(n);
    std::uint64_t product = scaledDraw(range);
    if (static_cast<std::uint32_t>(product) < range) {
        const std::uint32_t uneven = (0u - range) % range;
        while (static_cast<std::uint32_t>(product) < uneven)
            product = scaledDraw(range);
    }
    return static_cast<int>(product >> DrawBits);
}

std::uint64_t RandomSource::scaledDraw(std::uint32_t range)
{
    static_assert(std::mt19937::word_size == DrawBits);
    return static_cast<std::uint64_t>(static_cast<std::uint32_t>(m_engine())) * range;
}
