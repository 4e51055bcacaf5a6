#include "mt19937ar.h"

#include "SeededOutputs.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace {

// The published check run for DefaultKey: its first ten outputs and its
// outputs 996 to 1000, which come from the second block and so also test the
// regeneration and every word the key seeding left in the state.
constexpr std::array<std::uint32_t, 10> DefaultKeyFirstOutputs{
    1067595299u, 955945823u, 477289528u, 4107218783u, 4228976476u,
    3344332714u, 3355579695u, 227628506u, 810200273u, 2591290167u};
constexpr std::array<std::uint32_t, 5> DefaultKeyOutputs996To1000{
    2643151863u, 3896204135u, 2416995901u, 1397735321u, 3460025646u};

constexpr std::array<std::uint32_t, 4> OtherKey{0xDEADBEEFu, 0u, 0xFFFFFFFFu, 42u};

void seedWithDefaultKey()
{
    init_by_array(DefaultKey.data(), static_cast<int>(DefaultKey.size()));
}

std::vector<std::uint32_t> drawOutputs(int count)
{
    std::vector<std::uint32_t> outputs;
    for (int i = 0; i < count; ++i)
        outputs.push_back(genrand_int32());
    return outputs;
}

// exp2(-32) as an exact Double, independent of the generator's own constant.
double overTwoToThe32(std::uint32_t x)
{
    return std::ldexp(static_cast<double>(x), -32);
}

TEST(Mt19937ar, DefaultKeyGivesPublishedCheckOutputs)
{
    seedWithDefaultKey();
    for (std::uint32_t expected : DefaultKeyFirstOutputs)
        EXPECT_EQ(genrand_int32(), expected);
    for (int i = 10; i < 995; ++i)
        genrand_int32();
    for (std::uint32_t expected : DefaultKeyOutputs996To1000)
        EXPECT_EQ(genrand_int32(), expected);
}

class Mt19937arSeed : public ::testing::TestWithParam<std::uint32_t> {};

// 3000 outputs run through four regenerated blocks, so output 625 and every
// later block boundary are compared as well.
TEST_P(Mt19937arSeed, InitGenrandMatchesStdMt19937AcrossBlocks)
{
    const std::uint32_t seed = GetParam();
    init_genrand(seed);
    std::mt19937 reference(seed);
    for (int i = 0; i < 3000; ++i)
        ASSERT_EQ(genrand_int32(), reference()) << "output " << i;
}

// A seeding in the middle of a block must restart the block: the outputs
// after it depend on that seeding alone.
TEST_P(Mt19937arSeed, InitGenrandReplacesAPartlyUsedState)
{
    const std::uint32_t seed = GetParam();
    seedWithDefaultKey();
    drawOutputs(700);
    init_genrand(seed);
    std::mt19937 reference(seed);
    for (int i = 0; i < 1300; ++i)
        ASSERT_EQ(genrand_int32(), reference()) << "output " << i;
}

INSTANTIATE_TEST_SUITE_P(Seeds, Mt19937arSeed,
                         ::testing::Values(0u, 1u, 4357u, 5489u, 19650218u, 0x80000000u, 0xFFFFFFFFu));

TEST(Mt19937ar, KeySeedingDependsOnTheLastSeedingOnly)
{
    init_by_array(OtherKey.data(), static_cast<int>(OtherKey.size()));
    const std::vector<std::uint32_t> alone = drawOutputs(1500);

    struct Before {
        const char *what;
        void (*run)();
    };
    const Before befores[] = {
        {"same key", [] { init_by_array(OtherKey.data(), static_cast<int>(OtherKey.size())); }},
        {"default key, partly used", [] { seedWithDefaultKey(); drawOutputs(300); }},
        {"integer seed, block used up", [] { init_genrand(7u); drawOutputs(624); }},
        {"unused integer seed", [] { init_genrand(7u); }},
    };
    for (const Before &before : befores) {
        SCOPED_TRACE(before.what);
        before.run();
        init_by_array(OtherKey.data(), static_cast<int>(OtherKey.size()));
        EXPECT_EQ(drawOutputs(1500), alone);
    }
}

struct EdgeReal {
    SeededOutput output;
    double expected;
};

TEST(Mt19937ar, Real2OfEdgeOutputsIsExact)
{
    const EdgeReal cases[] = {
        {OutputZero, 0.0},
        {OutputTopBitClearMax, 0.49999999976716935634613037109375},
        {OutputTopBitOnly, 0.5},
        {OutputAllOnes, 0.99999999976716935634613037109375},
    };
    for (const EdgeReal &edge : cases) {
        SCOPED_TRACE(edge.output.value);
        std::mt19937 reference(edge.output.seed);
        reference.discard(static_cast<unsigned long long>(edge.output.skip));
        ASSERT_EQ(reference(), edge.output.value) << "the seed table is wrong";

        seedToReach(edge.output);
        EXPECT_EQ(genrand_real2(), edge.expected);
    }
}

TEST(Mt19937ar, Real2IsOutputOverTwoToThe32AndUsesOneOutput)
{
    init_genrand(20240601u);
    std::mt19937 reference(20240601u);
    for (int i = 0; i < 3000; ++i) {
        // Alternating with genrand_int32 shows that each real takes exactly one output.
        if (i % 3 == 2) {
            ASSERT_EQ(genrand_int32(), reference()) << "output " << i;
            continue;
        }
        const std::uint32_t x = reference();
        const double r = genrand_real2();
        ASSERT_EQ(r, overTwoToThe32(x)) << "output " << i;
        ASSERT_GE(r, 0.0);
        ASSERT_LT(r, 1.0);
    }
}

TEST(Mt19937ar, StartSeedsWithDefaultKeyOnce)
{
    init_genrand(99u);
    mt19937arStart();
    EXPECT_EQ(genrand_int32(), DefaultKeyFirstOutputs[0]);
    mt19937arStart();
    EXPECT_EQ(genrand_int32(), DefaultKeyFirstOutputs[1]);
}

} // namespace
