#include "platform/RandomSource.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>

namespace {

constexpr std::size_t DrawsPerCase = 8;

struct DrawCase
{
    int n;
    std::array<int, DrawsPerCase> draws;
};

void PrintTo(const DrawCase &row, std::ostream *out)
{
    *out << "below " << row.n;
}

class RandomDraws : public ::testing::TestWithParam<DrawCase>
{
};

// The draws a fixed seed gives, whichever compiler and standard library built the program. With
// n = 2^30 + 1 about one 32-bit output in four falls in the uneven rest and is drawn again
// (three times in these eight draws), so a fault in the redrawing shows there.
TEST_P(RandomDraws, FixedSeedGivesTheSameDrawsEverywhere)
{
    RandomSource random([] { return 2024u; });
    std::array<int, DrawsPerCase> draws {};
    for (int &draw : draws)
        draw = random.below(GetParam().n);
    EXPECT_EQ(draws, GetParam().draws);
}

INSTANTIATE_TEST_SUITE_P(Seed2024, RandomDraws,
    ::testing::Values(DrawCase { 1, { 0, 0, 0, 0, 0, 0, 0, 0 } },
        DrawCase { 40, { 6, 10, 36, 38, 28, 21, 29, 29 } },
        DrawCase { (1 << 30) + 1,
            { 170536869, 277788649, 976351186, 1020456815, 802942864, 405424840, 1018418303,
                114519767 } },
        DrawCase { INT_MAX,
            { 341073738, 555577297, 1952702370, 2040913629, 1536346744, 1130298408, 1566377152,
                1605885726 } }));

} // namespace
