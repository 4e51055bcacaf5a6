// The population: creation, selection, pairing, best and worst, elitism.
#include "GaTestSupport.h"
#include "SeededOutputs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <numeric>
#include <stdexcept>
#include <utility>
#include <vector>

namespace {

// Sets the whole array, including places past the gene length in force, so two results compare
// equal exactly when their fill values match. The cast keeps the low 8 bits, so values more than
// 255 apart could no longer be told apart.
Genes filledGenes(int value)
{
    Genes genes;
    genes.fill(static_cast<std::uint8_t>(value));
    return genes;
}

// Individual i gets every gene equal to i + 1, so any copy or exchange shows
// where its genes came from.
void markIndividuals(const TPopulation &population, int count)
{
    // Items hands out writable individuals even from a const population, so genes are set in place
    // and no random numbers are drawn.
    for (int i = 0; i < count; ++i)
        population.Items(i).FGenes = filledGenes(i + 1);
}

void setFitness(const TPopulation &population, const std::vector<double> &fitness)
{
    // Positions beyond the end of the vector keep the fitness they had. A vector longer than the
    // list would make Items throw.
    for (std::size_t i = 0; i < fitness.size(); ++i)
        population.Items(static_cast<int>(i)).FFitness = fitness[i];
}

// Addresses as numbers: individuals freed by the selection are compared, not read.
std::uintptr_t address(const TGenoType &genoType)
{
    return reinterpret_cast<std::uintptr_t>(&genoType);
}

// Keeps list order, so element i of the result still identifies the individual that stood at
// position i before a step rearranged the list.
std::vector<std::uintptr_t> addresses(const TPopulation &population, int count)
{
    std::vector<std::uintptr_t> result;
    for (int i = 0; i < count; ++i)
        result.push_back(address(population.Items(i)));
    return result;
}

std::vector<Genes> allGenes(const TPopulation &population, int count)
{
    std::vector<Genes> result;
    for (int i = 0; i < count; ++i)
        result.push_back(population.Items(i).FGenes);
    return result;
}

// Recomputes the maximum without calling FindBest, which would overwrite the elite. Position 0 is
// read before the loop, so the list must not be empty, and it must hold at least as many
// individuals as the setting that Count reports.
double bestFitnessIn(const TPopulation &population)
{
    double best = population.Items(0).Fitness();
    for (int i = 1; i < population.Count(); ++i)
        best = std::max(best, population.Items(i).Fitness());
    return best;
}

// ---- Creation, Initialize and Count ---------------------------------------

TEST(Population, CreateDrawsTheEliteGenesAndHoldsNoIndividuals)
{
    // Creating the population already draws one bit per elite gene, so both the gene length and
    // the seed have to be in place before it.
    useSettings(5, 20);
    // The live counter is shared by all counted individuals, so the tests compare differences from
    // a starting value taken before their own population exists.
    const int liveBefore = CountedGenoType::live;
    ReferenceStream reference = seedBoth(7u);

    const auto population = makeCountedPopulation();

    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(population->Elite().FGenes[i], reference.bit()) << "gene " << i;
    expectInStep(reference);
    EXPECT_EQ(population->Elite().Fitness(), 0.0);
    EXPECT_THROW(population->Items(0), std::out_of_range);
    // The single live object is the elite, which belongs to the population even while its list is
    // empty.
    EXPECT_EQ(CountedGenoType::live - liveBefore, 1);
}

TEST(Population, InitializeCreatesIndividualsInOrderAndFreesTheOldOnes)
{
    useSettings(5, 12);
    const int liveBefore = CountedGenoType::live;
    const auto population = makeCountedPopulation();
    // Seeding comes after creation, so the elite's own draws are already over and the first 4 * 12
    // = 48 bits belong to the individuals, gene by gene.
    ReferenceStream reference = seedBoth(11u);

    population->Initialize(4, 12);

    for (int i = 0; i < 4; ++i) {
        for (int k = 0; k < 12; ++k)
            EXPECT_EQ(population->Items(i).FGenes[k], reference.bit()) << "individual " << i << " gene " << k;
        EXPECT_EQ(population->Items(i).Fitness(), 0.0);
    }
    expectInStep(reference);
    EXPECT_THROW(population->Items(4), std::out_of_range);
    EXPECT_EQ(CountedGenoType::live - liveBefore, 4 + 1);

    // The second call must release the four old individuals before or while building three new
    // ones, which leaves 3 plus the elite. It also changes the global gene length.
    population->Initialize(3, 9);
    EXPECT_EQ(CountedGenoType::live - liveBefore, 3 + 1);
    EXPECT_EQ(GeneLength, 9);

    // Clear empties the list but leaves the elite alive, hence the remaining count of 1.
    population->Clear();
    EXPECT_EQ(CountedGenoType::live - liveBefore, 1);
}

TEST(Population, InitializeOutOfRangeKeepsTheSettingsInForce)
{
    useSettings(3, 12);
    const auto population = makeCountedPopulation();

    // Both arguments are rejected, yet the list is still built, using the size of 3 already in
    // force.
    population->Initialize(300, 51);

    EXPECT_EQ(PopulationSize, 3);
    EXPECT_EQ(GeneLength, 12);
    EXPECT_EQ(population->Count(), 3);
    EXPECT_NO_THROW(population->Items(2));
    EXPECT_THROW(population->Items(3), std::out_of_range);
}

TEST(Population, CountFollowsTheSettingNotTheList)
{
    // The population size is one global setting shared by all populations, while Items checks the
    // index against the population's own list. Initializing the second population with 3 therefore
    // changes what the first one reports, although its five individuals remain.
    useSettings(5, 8);
    const auto first = makeCountedPopulation();
    first->Initialize(5, 8);
    EXPECT_EQ(first->Count(), 5);

    const auto second = makeCountedPopulation();
    second->Initialize(3, 8);
    EXPECT_EQ(first->Count(), 3);
    EXPECT_NO_THROW(first->Items(4)) << "the list still holds five";

    // Raising the setting creates nothing: Count says 7, but position 5 is already past the five
    // listed individuals. Code that loops up to Count relies on the two being equal.
    SetPopulationSize(7);
    EXPECT_EQ(first->Count(), 7);
    EXPECT_THROW(first->Items(5), std::out_of_range);
}

// ---- Roulette-wheel selection ---------------------------------------------

TEST(PopulationSelection, SelectionMovesTheFirstChoiceAndCopiesRepeats)
{
    useSettings(3, 16);
    const int liveBefore = CountedGenoType::live;
    const auto population = makeCountedPopulation();
    population->Initialize(3, 16);
    markIndividuals(*population, 3);
    // The running shares become 0, 1, 1, so any draw below 1 picks individual 1. The first pick
    // takes the object itself and the other two have to be copies.
    setFitness(*population, {0.0, 0.5, 0.0});
    const std::vector<std::uintptr_t> old = addresses(*population, 3);
    ReferenceStream reference = seedBoth(5u);
    reference.skip(3 + 2 * 16); // three roulette draws, 16 bits for each of the two copies

    population->SelectRoulette();

    expectInStep(reference);
    EXPECT_EQ(address(population->Items(0)), old[1]) << "the first choice must be the individual itself";
    for (int n = 1; n < 3; ++n) {
        SCOPED_TRACE(n);
        const TGenoType &copy = population->Items(n);
        // This comparison relies on the old individuals staying allocated until the copies exist;
        // otherwise a copy could be given the address of a freed one.
        EXPECT_EQ(std::count(old.begin(), old.end(), address(copy)), 0) << "a repeat must be a new object";
        EXPECT_EQ(copy.FGenes, filledGenes(2));
        EXPECT_EQ(copy.Fitness(), 0.5);
    }
    EXPECT_NE(address(population->Items(1)), address(population->Items(2)));
    EXPECT_EQ(CountedGenoType::live - liveBefore, 3 + 1) << "the unchosen must be freed";
}

// One predicted pick: index is the position before selection, and copy is true when that index was
// already picked earlier in the same selection, so a new object is expected.
struct Choice {
    int index;
    bool copy;
};

// Expected choices for a cumulative table of exact Doubles; a repeated choice
// takes the copy's construction draws before the next roulette draw.
std::vector<Choice> predictSelection(ReferenceStream &reference, const std::vector<double> &cumulative,
                                     int geneLength)
{
    const int count = static_cast<int>(cumulative.size());
    std::vector<bool> chosen(cumulative.size(), false);
    std::vector<Choice> choices;
    for (int draw = 0; draw < count; ++draw) {
        const double r = reference.real();
        // The comparison is strict, so an entry equal to the draw is passed over. With 0.125,
        // 0.125, 0.25 a draw of 0.125 gives index 2.
        const auto above = std::find_if(cumulative.begin(), cumulative.end(), [&](double w) { return w > r; });
        const int index = above == cumulative.end() ? count - 1 : static_cast<int>(above - cumulative.begin());
        // The flag is read before it is set, so the first pick of an index counts as a move and
        // later ones as copies.
        const bool copy = chosen[static_cast<std::size_t>(index)];
        chosen[static_cast<std::size_t>(index)] = true;
        // Constructing a copy draws one bit per gene before its genes are overwritten. Without
        // this skip every later roulette draw would be predicted from the wrong place in the
        // stream.
        if (copy)
            reference.skip(static_cast<unsigned long long>(geneLength));
        choices.push_back({index, copy});
    }
    return choices;
}

TEST(PopulationSelection, SelectionFollowsTheCumulativeTableAndDrawsBeforeEachCopy)
{
    constexpr int geneLength = 16;
    // Powers of two keep every weight and running total exact.
    const std::vector<double> fitness{1.0, 0.0, 1.0, 2.0, 4.0};
    // The total is 8, so the shares are 1/8, 0, 1/8, 2/8 and 4/8. Individual 1 adds nothing, its
    // entry equals the one before it, and it can never be the first entry above a draw. A draw of
    // 0.3 gives index 3.
    const std::vector<double> cumulative{0.125, 0.125, 0.25, 0.5, 1.0};
    const int count = static_cast<int>(fitness.size());
    useSettings(count, geneLength);

    // A seed whose first draws repeat a choice, so later draws depend on the
    // copy's bits having been drawn in between.
    const std::uint32_t seed = findSeed([&](ReferenceStream &stream) {
        // The first pick cannot be a repeat. A repeat at the second or third of five picks leaves
        // at least two roulette draws after the copy's bits, and these go wrong if the bits are
        // not drawn in between.
        const std::vector<Choice> choices = predictSelection(stream, cumulative, geneLength);
        return choices[1].copy || choices[2].copy;
    });
    // The search used up its own streams, so the prediction starts again from the found seed. It
    // leaves the reference at the place where the generator must stand after SelectRoulette.
    ReferenceStream reference(seed);
    const std::vector<Choice> expected = predictSelection(reference, cumulative, geneLength);

    const int liveBefore = CountedGenoType::live;
    const auto population = makeCountedPopulation();
    population->Initialize(count, geneLength);
    markIndividuals(*population, count);
    setFitness(*population, fitness);
    const std::vector<std::uintptr_t> old = addresses(*population, count);
    // Seeding has to follow Initialize, whose gene draws would otherwise shift the roulette draws.
    init_genrand(seed);

    population->SelectRoulette();

    expectInStep(reference);
    for (int n = 0; n < count; ++n) {
        SCOPED_TRACE(testing::Message() << "position " << n << " expects individual " << expected[n].index);
        const TGenoType &item = population->Items(n);
        // Individual i was marked with i + 1, so the gene value shows the source of both moved and
        // copied individuals.
        EXPECT_EQ(item.FGenes, filledGenes(expected[n].index + 1));
        EXPECT_EQ(item.Fitness(), fitness[static_cast<std::size_t>(expected[n].index)]);
        if (expected[n].copy) {
            EXPECT_EQ(std::count(old.begin(), old.end(), address(item)), 0);
        } else {
            EXPECT_EQ(address(item), old[static_cast<std::size_t>(expected[n].index)]);
        }
        EXPECT_NE(item.FGenes, filledGenes(2)) << "fitness 0 must never be chosen";
    }
    EXPECT_EQ(CountedGenoType::live - liveBefore, count + 1);
}

// One first draw and the position it must select; draw names a known generator output and how to
// reach it.
struct FirstDrawCase {
    std::vector<double> fitness;
    SeededOutput draw;
    int expectedChoice;
};

TEST(PopulationSelection, FirstChoiceIsTheFirstEntryStrictlyAboveTheDraw)
{
    // The weights 1, 1, 2, 4 give the table 0.125, 0.25, 0.5, 1. A draw of 0.5 does not pass the
    // third entry, so position 3 is taken. With all bits set the draw is still below 1, which is
    // why 2, 2, 0, 0 stops at position 1.
    const FirstDrawCase cases[] = {
        {{1, 1, 2, 4}, OutputTopBitOnly, 3}, // r = 0.5 equals the third entry
        {{1, 1, 2, 4}, OutputZero, 0},
        {{0, 1, 1, 2}, OutputZero, 1},       // an entry of 0 is not above r = 0
        {{1, 1, 2, 4}, OutputAllOnes, 3},
        {{2, 2, 0, 0}, OutputTopBitOnly, 1}, // table 0.5, 1, 1, 1
        {{2, 2, 0, 0}, OutputAllOnes, 1},
    };
    useSettings(4, 8);
    for (const FirstDrawCase &c : cases) {
        SCOPED_TRACE(testing::Message() << testing::PrintToString(c.fitness) << " draw " << c.draw.value);
        const auto population = makeCountedPopulation();
        population->Initialize(4, 8);
        setFitness(*population, c.fitness);
        const std::vector<std::uintptr_t> old = addresses(*population, 4);
        // Placed directly before the selection, because creating the individuals draws numbers too
        // and would use up the wanted output.
        seedToReach(c.draw);

        population->SelectRoulette();

        // Only the first draw is controlled, so only position 0 has a known result. A first pick
        // is a move, which makes the address enough to identify it.
        EXPECT_EQ(address(population->Items(0)), old[static_cast<std::size_t>(c.expectedChoice)]);
    }
}

// Fitness all 0 makes every weight 0 / 0 = NaN, so no entry exceeds any draw:
// each draw takes the last individual and nothing past the table is read. The
// full table size gives the sanitizer build a chance to see an overrun.
TEST(PopulationSelection, SelectionWithoutAnEntryAboveTheDrawTakesTheLastIndividual)
{
    constexpr int count = MaxPopulationSize;
    useSettings(count, 4);
    const int liveBefore = CountedGenoType::live;
    const auto population = makeCountedPopulation();
    population->Initialize(count, 4);
    markIndividuals(*population, count);
    const std::uintptr_t last = address(population->Items(count - 1));
    init_genrand(2u);

    population->SelectRoulette();

    EXPECT_EQ(address(population->Items(0)), last);
    for (int n = 0; n < count; ++n)
        ASSERT_EQ(population->Items(n).FGenes, filledGenes(count)) << "position " << n;
    EXPECT_EQ(CountedGenoType::live - liveBefore, count + 1);
}

TEST(PopulationSelection, SelectionFreesEveryUnchosenEntryEvenPastTheSetting)
{
    useSettings(6, 8);
    const int liveBefore = CountedGenoType::live;
    const auto population = makeCountedPopulation();
    population->Initialize(6, 8);
    setFitness(*population, {0.5, 0.5, 0.5, 0.5, 0.5, 0.5});
    // Lowering the setting removes nobody: six individuals remain listed while the selection now
    // fills four places. All those left over must be freed, including the ones at positions 4 and
    // 5.
    SetPopulationSize(4);
    init_genrand(3u);

    population->SelectRoulette();

    EXPECT_EQ(CountedGenoType::live - liveBefore, 4 + 1);
    EXPECT_NO_THROW(population->Items(3));
    EXPECT_THROW(population->Items(4), std::out_of_range);
}

// ---- Crossover of random pairs --------------------------------------------

struct CrossoverPrediction {
    // Expected genes in list order. The permutation decides who is paired but does not move
    // individuals.
    std::vector<Genes> genes;
    // Counts pairs that pass the rate test, even when the exchanged range turns out to be empty.
    int crossedPairs = 0;
    int unpaired = -1; // the permutation's last individual when the count is odd
};

// The expected outcome of Crossover, drawn from the reference stream: the
// pairing permutation first, then per pair its rate test and its operator.
CrossoverPrediction predictCrossover(ReferenceStream &reference, const std::vector<Genes> &genes,
                                     TCrossoverKind kind, double rate, int geneLength)
{
    // Starts as a copy of the current genes, so pairs that fail the rate test and the unpaired
    // individual stay as they were.
    CrossoverPrediction prediction{genes};
    const auto count = static_cast<std::uint32_t>(genes.size());
    std::vector<int> perm(genes.size());
    std::iota(perm.begin(), perm.end(), 0);
    // Ten passes of count swaps take 10 * 2 * count draws, for example 120 for six individuals.
    // When a equals b the swap does nothing but both draws are still spent. With no individuals
    // the inner loop never runs, so below is not called with 0.
    for (int pass = 0; pass < 10; ++pass) {
        for (std::uint32_t n = 0; n < count; ++n) {
            const std::uint32_t a = reference.below(count);
            const std::uint32_t b = reference.below(count);
            std::swap(perm[a], perm[b]);
        }
    }
    if (count % 2 == 1)
        prediction.unpaired = perm.back();
    const auto length = static_cast<std::uint32_t>(geneLength);
    // Integer division leaves out the last entry of an odd permutation: with five individuals the
    // pairs are perm[0], perm[1] and perm[2], perm[3].
    for (std::size_t k = 0; k < genes.size() / 2; ++k) {
        Genes &x = prediction.genes[static_cast<std::size_t>(perm[2 * k])];
        Genes &y = prediction.genes[static_cast<std::size_t>(perm[2 * k + 1])];
        // The draw is taken for each pair, crossed or not. Since only a larger draw skips the
        // pair, a draw equal to the rate crosses.
        if (reference.real() > rate)
            continue;
        ++prediction.crossedPairs;
        // The empty range 0 to 0 stands for a kind outside the three, which then exchanges nothing
        // and draws nothing more.
        std::uint32_t from = 0; // exchange positions from .. to - 1
        std::uint32_t to = 0;
        if (kind == ckOnePoint) {
            // The cut lies between 1 and length, so gene 0 always stays. For length 32 a draw of
            // 31 gives from = 32 and an empty tail.
            from = reference.below(length) + 1;
            to = length;
        } else if (kind == ckTwoPoint) {
            const std::uint32_t p = reference.below(length);
            std::uint32_t q = reference.below(length);
            // The second point is drawn again until it differs, so the length must be at least 2
            // or the loop would never end. Each repeat spends a draw that Crossover must spend as
            // well.
            while (q == p)
                q = reference.below(length);
            // Only the genes strictly between the points are exchanged: points 3 and 7 give
            // positions 4, 5 and 6, while neighbouring points give none.
            from = std::min(p, q) + 1;
            to = std::max(p, q);
        }
        for (std::uint32_t i = 0; i < length; ++i) {
            // Uniform crossover draws a bit for each position whether or not it exchanges there.
            // The other kinds draw nothing in this loop.
            const bool exchange = kind == ckUniform ? reference.bit() == 1 : (i >= from && i < to);
            if (exchange)
                std::swap(x[i], y[i]);
        }
    }
    return prediction;
}

// Negative, so it cannot be mistaken for a real number of pairs.
constexpr int DependsOnDraws = -1;

// crossedPairs is the number of pairs that must pass the rate test, or DependsOnDraws when the
// seed decides it.
struct CrossoverCase {
    int populationSize;
    TCrossoverKind kind;
    double rate;
    int crossedPairs;
};

class PopulationCrossover : public ::testing::TestWithParam<CrossoverCase> {};

TEST_P(PopulationCrossover, CrossesThePermutedPairsThatPassTheRateTest)
{
    const CrossoverCase c = GetParam();
    constexpr int geneLength = 32;
    useSettings(c.populationSize, geneLength);
    const auto population = makeCountedPopulation();
    population->Initialize(c.populationSize, geneLength);
    markIndividuals(*population, c.populationSize);
    const std::vector<Genes> before = allGenes(*population, c.populationSize);
    // The prediction uses up the reference first; Crossover then has to bring the generator to the
    // same place, which expectInStep checks.
    ReferenceStream reference = seedBoth(1234u);
    const CrossoverPrediction expected = predictCrossover(reference, before, c.kind, c.rate, geneLength);
    // Checks the prediction itself before the population is touched, so a case cannot pass without
    // covering what it is meant to cover.
    if (c.crossedPairs != DependsOnDraws) {
        ASSERT_EQ(expected.crossedPairs, c.crossedPairs);
    } else {
        ASSERT_TRUE(expected.crossedPairs > 0 && expected.crossedPairs < c.populationSize / 2)
            << "the seed should let some pairs pass and some not";
    }

    population->Crossover(c.kind, c.rate);

    expectInStep(reference);
    EXPECT_EQ(allGenes(*population, c.populationSize), expected.genes);
    if (expected.unpaired >= 0) {
        EXPECT_EQ(population->Items(expected.unpaired).FGenes, before[static_cast<std::size_t>(expected.unpaired)]);
    }
}

// Rates of 1.0 and 5.0 let each pair through and -0.5 lets none through, as draws lie from 0 to
// below 1. Odd sizes leave one individual over, and sizes 1 and 0 form no pair at all.
INSTANTIATE_TEST_SUITE_P(
    Cases, PopulationCrossover,
    ::testing::Values(CrossoverCase{6, ckUniform, 1.0, 3}, CrossoverCase{5, ckUniform, 1.0, 2},
                      CrossoverCase{6, ckUniform, 5.0, 3}, CrossoverCase{8, ckUniform, 0.5, DependsOnDraws},
                      CrossoverCase{6, ckUniform, -0.5, 0}, CrossoverCase{7, ckOnePoint, 1.0, 3},
                      CrossoverCase{6, ckTwoPoint, 1.0, 3}, CrossoverCase{9, ckTwoPoint, 0.5, DependsOnDraws},
                      CrossoverCase{2, ckOnePoint, 1.0, 1}, CrossoverCase{1, ckUniform, 1.0, 0},
                      CrossoverCase{0, ckUniform, 1.0, 0}));

// A pair's draw placed exactly on the rate: r <= Rate crosses the pair.
TEST(PopulationCrossoverRate, PairDrawEqualToTheRateCrosses)
{
    const std::pair<SeededOutput, double> cases[] = {{OutputZero, 0.0}, {OutputTopBitOnly, 0.5}};
    constexpr int count = 2;
    // Two individuals need 10 * 2 * 2 = 40 draws for the pairing, and the next one is the pair's
    // rate test.
    constexpr int permutationDraws = 10 * 2 * count;
    useSettings(count, 32);
    for (const auto &[output, rate] : cases) {
        SCOPED_TRACE(rate);
        const auto population = makeCountedPopulation();
        population->Initialize(count, 32);
        markIndividuals(*population, count);
        const std::vector<Genes> before = allGenes(*population, count);
        ReferenceStream reference(output.seed);
        // Stopping 40 draws before the wanted output lets the permutation use exactly those, so
        // the rate test receives the output itself. The output must lie at least 40 draws in,
        // since a negative difference would turn into a huge unsigned number.
        reference.skip(static_cast<unsigned long long>(output.skip - permutationDraws));
        const CrossoverPrediction expected = predictCrossover(reference, before, ckUniform, rate, 32);
        ASSERT_EQ(expected.crossedPairs, 1);

        seedToReach(output, permutationDraws);
        population->Crossover(ckUniform, rate);

        EXPECT_EQ(allGenes(*population, count), expected.genes);
        expectInStep(reference);
    }
}

TEST(PopulationCrossoverKind, KindOutsideTheThreeDrawsOneRealPerPairAndChangesNothing)
{
    // The last case is a valid kind whose rate no draw can meet. It must leave the same trace as
    // an unknown kind: one real per pair and no operator draws.
    const std::pair<int, double> cases[] = {{3, 1.0}, {7, 1.0}, {255, 0.5}, {ckUniform, -1.0}};
    constexpr int count = 6;
    useSettings(count, 32);
    for (const auto &[kind, rate] : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << kind << " rate " << rate);
        const auto population = makeCountedPopulation();
        population->Initialize(count, 32);
        markIndividuals(*population, count);
        ReferenceStream reference = seedBoth(55u);
        // The total is 120 permutation draws plus one rate draw for each of the three pairs, 123
        // in all.
        reference.skip(10 * 2 * count + count / 2);

        population->Crossover(static_cast<TCrossoverKind>(kind), rate);

        expectInStep(reference);
        for (int i = 0; i < count; ++i)
            EXPECT_EQ(population->Items(i).FGenes, filledGenes(i + 1)) << "individual " << i;
    }
}

// ---- Best, worst and the elite --------------------------------------------

struct BestWorstCase {
    std::vector<double> fitness;
    int best;
    int worst;
};

TEST(PopulationBestWorst, BestAndWorstTieToTheHighestPosition)
{
    // In the second case 0.9 stands at positions 1 and 2 and 0.1 at 3 and 4, so the later ones, 2
    // and 4, win. A scan that replaces its candidate on equal fitness gives this result.
    const BestWorstCase cases[] = {
        {{0.5, 0.5, 0.5, 0.5}, 3, 3},
        {{0.2, 0.9, 0.9, 0.1, 0.1}, 2, 4},
        {{0.3, 0.1, 0.3, 0.1}, 2, 3},
        {{0.1, 0.3, 0.2}, 1, 0},
        {{0.7}, 0, 0},
    };
    for (const BestWorstCase &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.fitness));
        const int count = static_cast<int>(c.fitness.size());
        useSettings(count, 8);
        const auto population = makeCountedPopulation();
        population->Initialize(count, 8);
        markIndividuals(*population, count);
        setFitness(*population, c.fitness);

        // FindBest does two things: it returns the listed individual and copies its genes and
        // fitness into the elite.
        TGenoType *best = population->FindBest();
        EXPECT_EQ(best, &population->Items(c.best)) << "FindBest returns the individual, not the elite";
        EXPECT_EQ(population->Elite().FGenes, filledGenes(c.best + 1));
        EXPECT_EQ(population->Elite().Fitness(), c.fitness[static_cast<std::size_t>(c.best)]);
        EXPECT_EQ(population->FindWorst(), &population->Items(c.worst));
    }
}

TEST(PopulationBestWorst, EmptyPopulationHasNoBestAndKeepsTheElite)
{
    useSettings(0, 8);
    const auto population = makeCountedPopulation();
    population->Initialize(0, 8);
    // Taken after Initialize, so the comparison shows that the searches on an empty list leave the
    // elite alone.
    const Genes eliteGenes = population->Elite().FGenes;

    EXPECT_EQ(population->FindBest(), nullptr);
    EXPECT_EQ(population->FindWorst(), nullptr);
    EXPECT_EQ(population->Elite().FGenes, eliteGenes);
    EXPECT_EQ(population->Elite().Fitness(), 0.0);
}

TEST(PopulationBestWorst, RestoreEliteOverwritesTheWorstInPlace)
{
    useSettings(4, 8);
    const auto population = makeCountedPopulation();
    population->Initialize(4, 8);
    markIndividuals(*population, 4);
    setFitness(*population, {0.5, 0.1, 0.9, 0.3});
    // Stores individual 2 in the elite, with genes of 3 and fitness 0.9. The elite is a separate
    // object, so the changes below do not reach it.
    population->FindBest();
    // A later generation in which the former best got worse.
    population->Items(2).FGenes = filledGenes(9);
    // Positions 1 and 3 now share the lowest fitness of 0.2, and the tie goes to the higher
    // position, so 3 is the one to be overwritten.
    setFitness(*population, {0.4, 0.2, 0.3, 0.2});
    const std::vector<std::uintptr_t> before = addresses(*population, 4);

    population->RestoreElite();

    // Equal addresses show that genes and fitness were written into the existing object and that
    // no individual was replaced or moved.
    EXPECT_EQ(addresses(*population, 4), before);
    EXPECT_EQ(population->Items(3).FGenes, filledGenes(3));
    EXPECT_EQ(population->Items(3).Fitness(), 0.9);
    EXPECT_EQ(population->Items(1).FGenes, filledGenes(2)) << "only the last of the tied worst is replaced";
}

// ---- The generation cycle -------------------------------------------------

struct CycleRun {
    int populationSize;
    int geneLength;
    double crossRate;
    double mutationRate;
};

// Sets the gene length and the seed before creation, because the elite draws its genes there. Two
// calls with equal arguments therefore give equal populations. The closing evaluation fills the
// elite, which the first NextGeneration with elitism needs.
std::unique_ptr<TPopulation> startRun(const CycleRun &run, std::uint32_t seed)
{
    SetPopulationSize(run.populationSize);
    SetGeneLength(run.geneLength);
    init_genrand(seed);
    auto population = makeCountedPopulation();
    population->Initialize(run.populationSize, run.geneLength);
    population->EvaluateAndFindBest();
    return population;
}

TEST(PopulationCycle, ElitismNeverLetsTheBestFitnessFall)
{
    const CycleRun run{20, 32, 0.9, 0.2};
    const int liveBefore = CountedGenoType::live;
    const auto population = startRun(run, 8u);
    for (int generation = 0; generation < 300; ++generation) {
        // Both values are saved before the step because NextGeneration ends by updating the elite.
        const double eliteFitness = population->Elite().Fitness();
        const Genes eliteGenes = population->Elite().FGenes;

        population->NextGeneration(ckUniform, true, run.crossRate, run.mutationRate);

        ASSERT_GE(bestFitnessIn(*population), eliteFitness) << "generation " << generation;
        ASSERT_GE(population->Elite().Fitness(), eliteFitness) << "generation " << generation;
        // An equal best fitness alone could come from other genes, so one individual must match
        // the old elite in genes and fitness together.
        bool eliteKept = false;
        for (int i = 0; i < run.populationSize; ++i) {
            const TGenoType &item = population->Items(i);
            eliteKept = eliteKept || (item.FGenes == eliteGenes && item.Fitness() == eliteFitness);
        }
        ASSERT_TRUE(eliteKept) << "generation " << generation;
        ASSERT_EQ(CountedGenoType::live - liveBefore, run.populationSize + 1);
    }
}

TEST(PopulationCycle, WithoutElitismTheEliteFollowsEachGenerationsBest)
{
    const CycleRun run{20, 32, 0.9, 0.3};
    const auto population = startRun(run, 9u);
    bool eliteFell = false;
    for (int generation = 0; generation < 100; ++generation) {
        const double eliteFitness = population->Elite().Fitness();

        population->NextGeneration(ckUniform, false, run.crossRate, run.mutationRate);

        const double best = bestFitnessIn(*population);
        // Without elitism the elite is overwritten even by a lower best, so it describes the
        // current generation and not the best ever found.
        ASSERT_EQ(population->Elite().Fitness(), best) << "generation " << generation;
        eliteFell = eliteFell || best < eliteFitness;
    }
    // At least one fall must occur in the 100 generations; otherwise the equality above would also
    // hold with elitism switched on.
    EXPECT_TRUE(eliteFell) << "the elite was never lost, so it may have been copied back";
}

// Two equal populations, one stepped by NextGeneration and one by its steps
// called one by one, must draw the same numbers and end equal.
TEST(PopulationCycle, NextGenerationSelectsCrossesMutatesEvaluatesThenKeepsTheElite)
{
    const CycleRun run{12, 24, 0.7, 0.05};
    for (bool elitist : {true, false}) {
        SCOPED_TRACE(elitist);
        const auto whole = startRun(run, 21u);
        const auto stepwise = startRun(run, 21u);
        ASSERT_TRUE(stateOf(*whole) == stateOf(*stepwise));

        for (int generation = 0; generation < 5; ++generation) {
            // Both populations draw from the one global generator, so it is set back before each
            // of them steps.
            init_genrand(100u + static_cast<std::uint32_t>(generation));
            whole->NextGeneration(ckTwoPoint, elitist, run.crossRate, run.mutationRate);
            // The next output shows where the step left the generator, so a differing number of
            // draws is noticed even if the populations look equal.
            const std::uint32_t wholeNext = genrand_int32();

            init_genrand(100u + static_cast<std::uint32_t>(generation));
            stepwise->SelectRoulette();
            stepwise->Crossover(ckTwoPoint, run.crossRate);
            stepwise->Mutate(run.mutationRate);
            stepwise->EvaluateAll();
            // The elite must be restored before FindBest, which overwrites it with the current
            // best. Done afterwards, the former best would already be lost.
            if (elitist)
                stepwise->RestoreElite();
            stepwise->FindBest();

            EXPECT_EQ(genrand_int32(), wholeNext) << "generation " << generation;
            ASSERT_TRUE(stateOf(*whole) == stateOf(*stepwise)) << "generation " << generation;
        }
    }
}

// The restored copy carries the elite's fitness; evaluating it again (or
// restoring before the evaluation) would give the genes' own fitness, at most 1.
TEST(PopulationCycle, RestoredEliteKeepsItsFitnessWithoutEvaluation)
{
    const CycleRun run{10, 16, 0.9, 0.1};
    const auto population = startRun(run, 10u);
    TGenoType *best = population->FindBest();
    // A fitness of 5.0 is out of reach for evaluation, so finding it later proves that the value
    // was carried over. The second FindBest is needed to copy it into the elite, and it picks the
    // same individual because nothing is higher.
    best->FFitness = 5.0;
    population->FindBest();
    const Genes eliteGenes = population->Elite().FGenes;

    population->NextGeneration(ckUniform, true, run.crossRate, run.mutationRate);

    EXPECT_EQ(population->Elite().Fitness(), 5.0);
    EXPECT_EQ(population->Elite().FGenes, eliteGenes);
}

} // namespace
