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

int RandomSource::below(int n)
{
    if (n <= 0) {
        m_engine.discard(1);
        return 0;
    }
    std::uniform_int_distribution<int> distribution(0, n - 1);
    return distribution(m_engine);
}
