// Whole runs: the search reaches the optimum of a simple problem, a run is
// reproduced exactly from its seed, and a generation stopped among its
// evaluations is completed by evaluating it again.
#include "GaTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

namespace {

constexpr int RunPopulationSize = 30;
constexpr int RunGeneLength = 32;

// Creates, initializes and evaluates a population the way the main window
// does, after reseeding as a run with seed S does.
std::unique_ptr<TPopulation> startSeededRun(std::uint32_t seed)
{
    // The elite is created with the gene length in force, so that is part of the run too.
    SetPopulationSize(RunPopulationSize);
    SetGeneLength(RunGeneLength);
    ReseedWithClockKey(seed, 0);
    auto population = makeCountedPopulation();
    population->Initialize(RunPopulationSize, RunGeneLength);
    population->EvaluateAndFindBest();
    return population;
}

struct OptimumCase {
    TCrossoverKind kind;
    std::uint32_t seed;
};

class Evolution : public ::testing::TestWithParam<OptimumCase> {};

TEST_P(Evolution, ReachesAllOnesWithinBoundedGenerations)
{
    const OptimumCase c = GetParam();
    constexpr int maxGenerations = 300;
    const auto population = startSeededRun(c.seed);
    int generation = 0;
    while (population->Elite().Fitness() < 1.0 && generation < maxGenerations) {
        population->NextGeneration(c.kind, true, 0.8, 0.02);
        ++generation;
    }
    EXPECT_EQ(population->Elite().Fitness(), 1.0) << "after " << generation << " generations";
    for (int i = 0; i < RunGeneLength; ++i)
        EXPECT_EQ(population->Elite().FGenes[i], 1) << "gene " << i;
}

INSTANTIATE_TEST_SUITE_P(Runs, Evolution,
                         ::testing::Values(OptimumCase{ckUniform, 1u}, OptimumCase{ckUniform, 2u},
                                           OptimumCase{ckUniform, 4000000000u}, OptimumCase{ckOnePoint, 3u},
                                           OptimumCase{ckTwoPoint, 4u}));

std::vector<PopulationState> recordRun(std::uint32_t seed, int generations)
{
    const auto population = startSeededRun(seed);
    std::vector<PopulationState> history{stateOf(*population)};
    for (int generation = 0; generation < generations; ++generation) {
        population->NextGeneration(ckUniform, true, 0.8, 0.05);
        history.push_back(stateOf(*population));
    }
    return history;
}

TEST(EvolutionSeeding, SameSeedReproducesEveryGeneration)
{
    constexpr int generations = 60;
    const std::vector<PopulationState> first = recordRun(20240229u, generations);
    const std::vector<PopulationState> second = recordRun(20240229u, generations);
    for (int generation = 0; generation <= generations; ++generation)
        ASSERT_TRUE(first[generation] == second[generation]) << "generation " << generation;

    const std::vector<PopulationState> other = recordRun(20240230u, 0);
    EXPECT_FALSE(other[0] == first[0]) << "another seed must give another population";
}

// Requested at its `tripAt`-th check, on DefaultGa until destroyed.
class TrippedStop : public StopPoll {
public:
    explicit TrippedStop(int tripAt)
        : tripAt(tripAt)
    {
        DefaultGa.stop_ = StopRequest(&flag, this);
    }
    ~TrippedStop() { DefaultGa.stop_ = StopRequest(); }
    void poll() override { flag = flag || ++checks >= tripAt; }

    int checks = 0;

private:
    int tripAt;
    std::atomic<bool> flag = false;
};

// Every draw of a generation comes before its evaluations: stopped at any
// of them, it leaves the elite alone, and evaluating the generation again,
// with the elite restored, ends it as it would have ended.
TEST(EvolutionStop, AGenerationStoppedAmongItsEvaluationsEndsAsIfNeverStopped)
{
    constexpr int generations = 5;
    const std::vector<PopulationState> whole = recordRun(20240229u, generations);
    for (const int tripAt : {1, 2, RunPopulationSize / 2, RunPopulationSize}) {
        auto population = startSeededRun(20240229u);
        for (int generation = 1; generation < generations; ++generation)
            population->NextGeneration(ckUniform, true, 0.8, 0.05);
        const PopulationState before = stateOf(*population);
        {
            TrippedStop stop(tripAt);
            EXPECT_THROW(population->NextGeneration(ckUniform, true, 0.8, 0.05), EvaluationsStopped);
            EXPECT_EQ(stop.checks, tripAt) << "no evaluation after the request";
        }
        EXPECT_EQ(population->Elite().FGenes, before.eliteGenes);
        EXPECT_EQ(population->Elite().Fitness(), before.eliteFitness);
        population->EvaluateAll();
        population->RestoreElite();
        population->FindBest();
        EXPECT_EQ(differenceBetween(stateOf(*population), whole[generations]), "") << "stopped at check " << tripAt;
    }
}

} // namespace
