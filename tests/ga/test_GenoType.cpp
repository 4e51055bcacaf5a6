// Settings, random draws, the genotype and the genetic operators.
#include "GaTestSupport.h"
#include "SeededOutputs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

namespace {

// ---- Settings -------------------------------------------------------------

struct SettingCase {
    const char *setter;
    int (*set)(int);
    // A reference to the global setting, so that the test reads what the setter left there and not
    // the value from when the table was built.
    const int &setting;
    int value;
    bool accepted;
};

TEST(GaSettings, SettersAcceptOnlyTheirRangeAndReturnTheValueInForce)
{
    const SettingCase cases[] = {
        {"SetPopulationSize", SetPopulationSize, PopulationSize, -1, false},
        {"SetPopulationSize", SetPopulationSize, PopulationSize, 0, true},
        {"SetPopulationSize", SetPopulationSize, PopulationSize, 200, true},
        {"SetPopulationSize", SetPopulationSize, PopulationSize, 201, false},
        {"SetGeneLength", SetGeneLength, GeneLength, 51, false},
        {"SetGeneLength", SetGeneLength, GeneLength, -1, false},
        {"SetGeneLength", SetGeneLength, GeneLength, 0, true},
        {"SetGeneLength", SetGeneLength, GeneLength, 50, true},
    };
    // Lies within both ranges and differs from each value in the table, so a refused value can be
    // told from an accepted one: after -1 is refused, both the result and the setting must still
    // be 7.
    constexpr int inForce = 7;
    for (const SettingCase &c : cases) {
        SCOPED_TRACE(std::string(c.setter) + "(" + std::to_string(c.value) + ")");
        ASSERT_EQ(c.set(inForce), inForce);
        const int expected = c.accepted ? c.value : inForce;
        EXPECT_EQ(c.set(c.value), expected);
        EXPECT_EQ(c.setting, expected);
    }
}

// ---- RandomBelow and RandomBit --------------------------------------------

struct BelowCase {
    SeededOutput output;
    std::uint32_t n;
    std::uint32_t expected;
};

TEST(GaRandomDraws, RandomBelowTakesTheOutputUnsigned)
{
    // Worked remainders: 4294967295 % 10 = 5, 2147483648 % 10 = 8 and 2147483647 % 10 = 7. A
    // divisor of 0x80000000 keeps the low 31 bits, and a divisor equal to the output leaves 0.
    const BelowCase cases[] = {
        {OutputAllOnes, 10u, 5u}, // a signed remainder would be -1
        {OutputAllOnes, 0x80000000u, 0x7FFFFFFFu},
        {OutputAllOnes, 0xFFFFFFFFu, 0u},
        {OutputAllOnes, 1u, 0u},
        {OutputTopBitOnly, 10u, 8u},
        {OutputTopBitClearMax, 10u, 7u},
        {OutputZero, 10u, 0u},
    };
    for (const BelowCase &c : cases) {
        SCOPED_TRACE(testing::Message() << c.output.value << " % " << c.n);
        // Needed before each draw, because the draw uses up the output that was placed.
        seedToReach(c.output);
        EXPECT_EQ(RandomBelow(c.n), c.expected);
    }
}

TEST(GaRandomDraws, RandomBitIsOneExactlyWhenTheTopBitIsClear)
{
    // The two middle outputs, 0x7FFFFFFF and 0x80000000, are neighbours on either side of the
    // threshold.
    const std::pair<SeededOutput, int> cases[] = {
        {OutputZero, 1}, {OutputTopBitClearMax, 1}, {OutputTopBitOnly, 0}, {OutputAllOnes, 0}};
    for (const auto &[output, expected] : cases) {
        SCOPED_TRACE(output.value);
        seedToReach(output);
        EXPECT_EQ(RandomBit(), expected);
    }
}

TEST(GaRandomDraws, EachDrawConsumesOneOutput)
{
    ReferenceStream reference = seedBoth(31337u);
    // The two kinds of draw alternate on one stream, so a draw that took an extra output would
    // shift all later comparisons. The divisor i + 1 is never 0.
    for (std::uint32_t i = 0; i < 1000; ++i) {
        if (i % 2 == 0)
            ASSERT_EQ(RandomBelow(i + 1), reference.below(i + 1)) << "draw " << i;
        else
            ASSERT_EQ(RandomBit(), reference.bit()) << "draw " << i;
    }
    expectInStep(reference);
}

// ---- Clock reseeding ------------------------------------------------------

TEST(GaClockSeeding, ReseedWithClockKeyUsesTheKeyTickDayTickDay)
{
    ReseedWithClockKey(123456u, 45000u);
    const std::array<std::uint32_t, 4> expectedKey{123456u, 45000u, 123456u, 45000u};
    EXPECT_EQ(ClockKey, expectedKey);
    // The outputs have to be kept before the generator is seeded again below, since there is just
    // one for the process.
    const std::uint32_t first = genrand_int32();
    const std::uint32_t second = genrand_int32();

    init_by_array(expectedKey.data(), 4);
    EXPECT_EQ(genrand_int32(), first);
    EXPECT_EQ(genrand_int32(), second);
}

TEST(GaClockSeeding, StartReseedsFromTickCountAndDayOnce)
{
    // This has to be the first start in the process, since a later one does not reseed and would
    // leave an older key in ClockKey.
    SimpleGaCoreStart();
    const std::array<std::uint32_t, 4> key = ClockKey;
    EXPECT_EQ(key[0], key[2]);
    EXPECT_EQ(key[1], key[3]);

    // Day 25569 is 1 January 1970; the local day is within one of the UTC day.
    const auto utcDay = static_cast<std::int64_t>(std::time(nullptr) / 86400 + 25569);
    EXPECT_LE(std::abs(static_cast<std::int64_t>(key[1]) - utcDay), 1);

    // Where this file cannot be read, the tick check is skipped and the rest of the test still
    // runs.
    std::ifstream uptime("/proc/uptime");
    double secondsSinceBoot = 0.0;
    if (uptime >> secondsSinceBoot) {
        // The conversion goes through 64 bits because the milliseconds pass 2^32 after about 49.7
        // days: the second cast then wraps, while converting such a double straight to 32 bits
        // would be undefined.
        const auto tick = static_cast<std::uint32_t>(static_cast<std::uint64_t>(secondsSinceBoot * 1000.0));
        const std::int64_t difference = static_cast<std::int64_t>(tick) - static_cast<std::int64_t>(key[0]);
        EXPECT_LE(std::abs(difference), 5000) << "tick count is not the milliseconds since boot";
    }

    const std::uint32_t first = genrand_int32();
    SimpleGaCoreStart();
    const std::uint32_t second = genrand_int32();
    // Replays the key from the first start. Its first two outputs must be the ones drawn before
    // and after the second start, which holds only if that start left the generator alone.
    init_by_array(key.data(), 4);
    EXPECT_EQ(genrand_int32(), first);
    EXPECT_EQ(genrand_int32(), second) << "a second start reseeded";
}

// ---- Construction and copy ------------------------------------------------

TEST(GenoType, ConstructionDrawsOneBitPerGeneAndZeroesTheRest)
{
    for (int length : {0, 1, 32, 50}) {
        SCOPED_TRACE(length);
        useSettings(10, length);
        // Seeded after the settings and right before the construction, so that the first output of
        // the reference belongs to gene 0.
        ReferenceStream reference = seedBoth(4242u);
        CountedGenoType genoType;
        for (int i = 0; i < length; ++i)
            EXPECT_EQ(genoType.FGenes[i], reference.bit()) << "gene " << i;
        for (int i = length; i < MaxGeneLength; ++i)
            EXPECT_EQ(genoType.FGenes[i], 0) << "gene " << i;
        // Construction must not evaluate: Evaluate of this class gives at least 1 / (length + 1),
        // so a fitness of 0 shows that it has not run.
        EXPECT_EQ(genoType.Fitness(), 0.0);
        EXPECT_EQ(genoType.FDecoded, Genes{});
        EXPECT_EQ(genoType.GetGeneLength(), length);
        expectInStep(reference);
    }
}

TEST(GenoType, CopyFromCopiesAllGenesAndFitnessButNotDecoded)
{
    useSettings(10, 10);
    CountedGenoType source;
    CountedGenoType target;
    // Runs past the gene length of 10 and gives source and target different patterns, so that a
    // copy that stopped at GeneLength, or one that took FDecoded along, would be noticed.
    for (int i = 0; i < MaxGeneLength; ++i) {
        source.FGenes[i] = static_cast<std::uint8_t>(i % 3 == 0 ? 1 : 0);
        source.FDecoded[i] = 1;
        target.FGenes[i] = static_cast<std::uint8_t>(i % 2);
        target.FDecoded[i] = static_cast<std::uint8_t>(i % 5 == 0 ? 1 : 0);
    }
    source.FFitness = 0.625;
    const Genes targetDecoded = target.FDecoded;

    TGenoType &result = target.CopyFrom(source);

    EXPECT_EQ(&result, &target);
    EXPECT_EQ(target.FGenes, source.FGenes) << "genes past GeneLength must be copied too";
    EXPECT_EQ(target.Fitness(), 0.625);
    EXPECT_EQ(target.FDecoded, targetDecoded);
}

// ---- Gray decoding --------------------------------------------------------

struct GrayExample {
    std::array<int, 8> gray;
    std::array<int, 8> plain;
};

TEST(GenoTypeGray, DecodesOneGroupMostSignificantBitFirst)
{
    // Each plain bit is the exclusive or of all Gray bits up to its place. For 1, 1, 0, ... that
    // is 1, then 1 ^ 1 = 0, and 0 from there on; eight ones alternate between 1 and 0.
    const GrayExample examples[] = {
        {{1, 0, 0, 0, 0, 0, 0, 0}, {1, 1, 1, 1, 1, 1, 1, 1}}, // 255
        {{1, 1, 0, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0, 0, 0}}, // 128
        {{0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}},
        {{0, 0, 0, 0, 0, 0, 0, 1}, {0, 0, 0, 0, 0, 0, 0, 1}},
        {{1, 1, 1, 1, 1, 1, 1, 1}, {1, 0, 1, 0, 1, 0, 1, 0}},
    };
    useSettings(10, 8);
    // One genotype serves all examples, so the decoded bits of the previous example have to be
    // overwritten, for instance by the all-zero one.
    CountedGenoType genoType;
    for (const GrayExample &example : examples) {
        for (int i = 0; i < 8; ++i)
            genoType.FGenes[i] = static_cast<std::uint8_t>(example.gray[i]);
        genoType.DecodeGray(1, 8);
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(genoType.FDecoded[i], example.plain[i]) << "bit " << i;
    }
}

struct GroupShape {
    int groups;
    int bitsPerGroup;
};

// Gives a repeatable value for a group, cut to its width, so that the test can compute it once to
// encode and again to compare.
std::uint64_t groupValue(int group, int bits)
{
    // A shift by 64 would be undefined, so the full width gets its mask separately; for 8 bits the
    // mask is 256 - 1 = 255.
    const std::uint64_t mask = bits == 64 ? ~0ull : (1ull << bits) - 1;
    return (0x9E3779B97F4A7C15ull * static_cast<std::uint64_t>(group + 1)) & mask;
}

// Writes the Gray code of each group's value into the genes, decodes, and
// reads the values back: every group must decode by itself, however the
// previous group ended, and the genes past the groups must be copied as they are.
TEST(GenoTypeGray, DecodesEveryGroupIndependentlyAndCopiesTheRest)
{
    // The shapes cover both ends: 4 x 8 leaves the genes from 32 on to be copied, 3 x 7 those from
    // 21 on, 5 x 10 and 1 x 50 leave none, and 0 x 8 decodes nothing and copies everything.
    const GroupShape shapes[] = {{4, 8}, {5, 10}, {1, 50}, {25, 2}, {50, 1}, {3, 7}, {0, 8}};
    useSettings(10, 50);
    CountedGenoType genoType;
    for (const GroupShape &shape : shapes) {
        SCOPED_TRACE(testing::Message() << shape.groups << " x " << shape.bitsPerGroup);
        // Fills the genes with the repeating pattern 0, 1, 0, 0, 1, so the part behind the groups
        // is not uniform and a wrong copy shows.
        for (int i = 0; i < MaxGeneLength; ++i)
            genoType.FGenes[i] = static_cast<std::uint8_t>((i * 7 + 3) % 5 < 2 ? 1 : 0);
        for (int g = 0; g < shape.groups; ++g) {
            const std::uint64_t value = groupValue(g, shape.bitsPerGroup);
            // The usual binary to Gray step: 101 becomes 101 ^ 010 = 111, and the running
            // exclusive or over 1, 1, 1 gives back 1, 0, 1.
            const std::uint64_t gray = value ^ (value >> 1);
            // The highest bit goes first: with 8 bits, j = 0 takes bit 7 and j = 7 takes bit 0.
            // Reading back below uses the same order.
            for (int j = 0; j < shape.bitsPerGroup; ++j)
                genoType.FGenes[g * shape.bitsPerGroup + j] =
                    static_cast<std::uint8_t>((gray >> (shape.bitsPerGroup - 1 - j)) & 1u);
        }
        const Genes genes = genoType.FGenes;

        genoType.DecodeGray(shape.groups, shape.bitsPerGroup);

        EXPECT_EQ(genoType.FGenes, genes) << "decoding must not touch the genes";
        for (int g = 0; g < shape.groups; ++g) {
            std::uint64_t decoded = 0;
            for (int j = 0; j < shape.bitsPerGroup; ++j)
                decoded = (decoded << 1) | genoType.FDecoded[g * shape.bitsPerGroup + j];
            EXPECT_EQ(decoded, groupValue(g, shape.bitsPerGroup)) << "group " << g;
        }
        for (int i = shape.groups * shape.bitsPerGroup; i < MaxGeneLength; ++i)
            EXPECT_EQ(genoType.FDecoded[i], genes[i]) << "byte " << i;
    }
}

// ---- Text form ------------------------------------------------------------

struct TextCase {
    int geneLength;
    std::vector<int> genes;
    std::string expected;
};

TEST(GenoTypeText, WritesTwoHexDigitsPerGeneAndABlankAfterEveryEighth)
{
    const std::vector<int> pattern32{1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0,
                                     1, 0, 1, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 1};
    std::vector<int> pattern50 = pattern32;
    // Adds 18 genes to reach 50. The last two do not fill a group of eight, so the text ends in
    // "0100" without a blank.
    pattern50.insert(pattern50.end(), {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0});
    // The blank follows a full group even at the end of the text: 8 genes end in a blank, 10 genes
    // do not.
    const TextCase cases[] = {
        {10, {1, 0, 1, 0, 1, 0, 1, 0, 1, 1}, "[GC]:0100010001000100 0101"},
        {0, {}, "[GC]:"},
        {8, {0, 0, 0, 0, 0, 0, 0, 1}, "[GC]:0000000000000001 "},
        {32, pattern32,
         "[GC]:0101010101010101 0000000000000000 0100010001000100 0000000100000001 "},
        {50, pattern50,
         "[GC]:0101010101010101 0000000000000000 0100010001000100 0000000100000001 "
         "0000000000000000 0000000000000000 0100"},
    };
    // The genotype is built once at the full length and the length is changed per case, so the
    // text has to follow the length in force when ToText is called.
    useSettings(10, 50);
    CountedGenoType genoType;
    for (const TextCase &c : cases) {
        SCOPED_TRACE(c.geneLength);
        // Genes past GeneLength are set to 1 to show that the text leaves them out.
        genoType.FGenes.fill(1);
        for (std::size_t i = 0; i < c.genes.size(); ++i)
            genoType.FGenes[i] = static_cast<std::uint8_t>(c.genes[i]);
        ASSERT_EQ(SetGeneLength(c.geneLength), c.geneLength);
        EXPECT_EQ(genoType.ToText(), c.expected);
    }
}

// ---- Crossover operators --------------------------------------------------

// Two genotypes whose every gene tells where it came from: all 0 in `a`, all
// 1 in `b`, over all MaxGeneLength positions.
struct CrossPair {
    CountedGenoType a;
    CountedGenoType b;

    CrossPair()
    {
        // Replaces the random bits that the constructors drew. Those draws use up outputs of the
        // process-wide generator, so a pair has to be built before the test seeds it.
        a.FGenes.fill(0);
        b.FGenes.fill(1);
        // The fitness values differ so that an operator that exchanged them along with the genes
        // would be caught.
        a.FFitness = 0.25;
        b.FFitness = 0.75;
    }

    // Checks that exactly the positions `exchanged` says were swapped; the
    // genes past GeneLength and both fitness values must stay.
    template <class Exchanged>
    void expectExchanged(Exchanged exchanged) const
    {
        for (int k = 0; k < MaxGeneLength; ++k) {
            // The bound on GeneLength is applied here, so a predicate such as k > cut need not
            // know where the genes in use end.
            const int swapped = k < GeneLength && exchanged(k) ? 1 : 0;
            EXPECT_EQ(a.FGenes[k], swapped) << "gene " << k;
            EXPECT_EQ(b.FGenes[k], 1 - swapped) << "gene " << k;
        }
        EXPECT_EQ(a.Fitness(), 0.25);
        EXPECT_EQ(b.Fitness(), 0.75);
    }
};

TEST(GaCrossover, OnePointExchangesTheGenesAfterTheCut)
{
    useSettings(10, 10);
    // The cut is the last position that stays. Cut 0 exchanges genes 1 to 9, cut 8 only gene 9,
    // and cut 9 nothing at all.
    for (std::uint32_t cut : {0u, 4u, 8u, 9u}) {
        SCOPED_TRACE(cut);
        CrossPair pair;
        const std::uint32_t seed = findSeed([&](ReferenceStream &s) { return s.below(10) == cut; });
        ReferenceStream reference = seedBoth(seed);
        // Steps over the single draw the operator should make, so that both streams can be
        // compared afterwards.
        reference.skip(1);

        OnePointCrossover(pair.a, pair.b);

        pair.expectExchanged([&](int k) { return k > static_cast<int>(cut); });
        expectInStep(reference);
    }
}

struct TwoPointCase {
    // The successive draws below 10, including those that are rejected as equal to the first cut.
    std::vector<std::uint32_t> draws;
    int firstExchanged;
    int lastExchanged; // below firstExchanged: nothing exchanged
};

TEST(GaCrossover, TwoPointExchangesOnlyBetweenTheCuts)
{
    // The cuts themselves stay in place and their order does not matter. For {9, 9, 9, 0} the
    // first cut is 9, two equal draws are rejected and 0 is taken, so genes 1 to 8 are exchanged.
    const TwoPointCase cases[] = {
        {{3, 7}, 4, 6},
        {{7, 3}, 4, 6},
        {{3, 3, 7}, 4, 6},       // an equal second cut is drawn again
        {{9, 9, 9, 0}, 1, 8},
        {{5, 6}, 6, 5},          // neighbouring cuts exchange nothing
        {{0, 9}, 1, 8},
    };
    useSettings(10, 10);
    for (const TwoPointCase &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.draws));
        CrossPair pair;
        // Looks for a seed that starts with the wanted draws. Each draw matches one time in ten,
        // so four of them take about 10,000 seeds, far below the bound of findSeed.
        const std::uint32_t seed = findSeed([&](ReferenceStream &s) {
            return std::all_of(c.draws.begin(), c.draws.end(), [&](std::uint32_t d) { return s.below(10) == d; });
        });
        ReferenceStream reference = seedBoth(seed);
        // Rejected draws count too, so the whole list is skipped and not just the two cuts.
        reference.skip(c.draws.size());

        TwoPointCrossover(pair.a, pair.b);

        pair.expectExchanged([&](int k) { return k >= c.firstExchanged && k <= c.lastExchanged; });
        expectInStep(reference);
    }
}

TEST(GaCrossover, UniformExchangesWhereTheDrawnBitIsOne)
{
    for (int length : {0, 32, 50}) {
        SCOPED_TRACE(length);
        useSettings(10, length);
        CrossPair pair;
        ReferenceStream reference = seedBoth(777u);
        std::array<int, MaxGeneLength> bits{};
        // Takes the expected bits from the reference first, which leaves it where the generator
        // should be after the operator. For length 0 neither stream may move.
        for (int k = 0; k < length; ++k)
            bits[static_cast<std::size_t>(k)] = reference.bit();

        UniformCrossover(pair.a, pair.b);

        pair.expectExchanged([&](int k) { return bits[static_cast<std::size_t>(k)] == 1; });
        expectInStep(reference);
    }
}

// ---- Mutation -------------------------------------------------------------

TEST(GaMutation, RateOfOneOrMoreFlipsEveryGeneAndNegativeRateNone)
{
    // A draw is at least 0 and below 1, so it never exceeds a rate of 1.0 and never falls to a
    // negative rate; the outcome is the same for any seed.
    const std::pair<double, bool> cases[] = {{1.0, true}, {2.5, true}, {-0.01, false}, {-1.0, false}};
    useSettings(10, 20);
    for (const auto &[rate, flipsAll] : cases) {
        SCOPED_TRACE(rate);
        CountedGenoType genoType;
        // Zeros and ones alternate so that flips are checked in both directions, also past the 20
        // genes in use.
        for (int k = 0; k < MaxGeneLength; ++k)
            genoType.FGenes[k] = static_cast<std::uint8_t>(k % 2);
        const Genes before = genoType.FGenes;
        ReferenceStream reference = seedBoth(99u);
        reference.skip(20); // one draw per gene, flipped or not

        BitFlipMutation(genoType, rate);

        for (int k = 0; k < MaxGeneLength; ++k) {
            const bool flipped = flipsAll && k < 20;
            EXPECT_EQ(genoType.FGenes[k], flipped ? 1 - before[k] : before[k]) << "gene " << k;
        }
        expectInStep(reference);
    }
}

// The draw at gene 3 is placed exactly on the rate: r <= Rate flips it.
TEST(GaMutation, DrawEqualToTheRateFlips)
{
    // The output 0 gives r = 0.0, and 0x80000000 / 2^32 gives r = 0.5, both exact in a double, so
    // each draw can equal its rate.
    const std::pair<SeededOutput, double> cases[] = {{OutputZero, 0.0}, {OutputTopBitOnly, 0.5}};
    useSettings(10, 12);
    for (const auto &[output, rate] : cases) {
        SCOPED_TRACE(rate);
        CountedGenoType genoType;
        genoType.FGenes.fill(0);
        ReferenceStream reference(output.seed);
        // Stops three outputs before the wanted one, so that genes 0 to 2 use those and gene 3
        // meets the wanted draw. This requires output.skip to be at least 3.
        reference.skip(static_cast<unsigned long long>(output.skip - 3));
        // The draws of the other genes are not chosen, so their flips are worked out from the
        // reference instead of being assumed.
        std::array<bool, 12> flips{};
        for (bool &flip : flips)
            flip = reference.real() <= rate;
        ASSERT_TRUE(flips[3]);

        // Comes after the genotype is built, because its constructor draws a bit per gene and
        // would move the stream on.
        seedToReach(output, 3);
        BitFlipMutation(genoType, rate);

        for (int k = 0; k < 12; ++k)
            EXPECT_EQ(genoType.FGenes[k], flips[static_cast<std::size_t>(k)] ? 1 : 0) << "gene " << k;
        // At a rate of 0 a gene flips only on a draw of exactly 0, so gene 3 must be the single
        // one.
        if (rate == 0.0) {
            EXPECT_EQ(std::count(genoType.FGenes.begin(), genoType.FGenes.end(), 1), 1);
        }
        expectInStep(reference);
    }
}

TEST(GaMutation, FlipTurnsEveryNonZeroValueIntoZero)
{
    useSettings(10, 3);
    CountedGenoType genoType;
    // The value 2 tells a test for zero from a subtraction: 1 - 2 would be stored as 255 in a
    // byte, while the flip has to give 0.
    setGenes(genoType, {0, 1, 2});
    BitFlipMutation(genoType, 1.0);
    EXPECT_EQ(genoType.FGenes[0], 1);
    EXPECT_EQ(genoType.FGenes[1], 0);
    EXPECT_EQ(genoType.FGenes[2], 0);
}

} // namespace
