// What a run had spent when it found, checked against the run's own trace:
// the elite after each generation, where it lay and what the engine had
// counted by then. A run found during its search, one found only by its
// finished answer, and one that never found, in the exact and the robust search.
#include "BatchRunner.h"

#include "PlacedGenoType.h"
#include "SearchEngine.h"
#include "StoredPictures.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

// The stored template's own placement in the stored picture.
const Placement StoredTruth = truthPlacement(395, 48, 1.2352941176470589, 8.5294117647058822, 32, 32);

// Writes down, after each generation, whether the elite lay within the
// tolerance and the evaluations the engine had counted.
class Trace : public SearchObserver {
public:
    Trace(const SearchEngine &engine, const Tolerance &tolerance, const Placement &truth)
        : engine(engine)
        , tolerance(tolerance)
        , truth(truth)
    {
    }

    bool afterGeneration(int generation, bool, const TPopulation &population) override
    {
        const Placement elite = placementOf(PlacementOf(population.Elite()), 32, 32);
        if (!firstWithin && placementError(elite, truth, tolerance).found)
            firstWithin = std::pair(generation, engine.evaluations());
        return true;
    }

    // The first generation whose elite lay within the tolerance, and the evaluations by then.
    std::optional<std::pair<int, std::int64_t>> firstWithin;

private:
    const SearchEngine &engine;
    Tolerance tolerance;
    Placement truth;
};

enum class Found { DuringTheSearch, OnlyWhenFinished, Never };

struct FoundCase {
    const char *name;
    bool robust;
    Tolerance tolerance;
    std::uint32_t seed;
    Found expected;
};

void PrintTo(const FoundCase &c, std::ostream *out)
{
    *out << c.name;
}

class FoundCost : public testing::TestWithParam<FoundCase> {};

TEST_P(FoundCost, IsWhatTheRunHadSpentWhenItsAnswerFirstLayWithinTheTolerance)
{
    const FoundCase &c = GetParam();
    constexpr int Population = 50;
    SearchEngine engine;
    engine.setPictures(StoredPicture(), StoredTemplate());
    RunConditions conditions;
    conditions.request.robust = c.robust;
    // Every population, so that the elite may come within the tolerance before the end.
    conditions.request.allRestarts = c.robust;
    conditions.truth = StoredTruth;
    conditions.tolerance = c.tolerance;
    Trace trace(engine, c.tolerance, StoredTruth);
    const RunRecord record = runSeed(engine, {{Population, 0.8, 0.01}, c.seed}, conditions, &trace);

    ASSERT_TRUE(record.evaluations.has_value());
    EXPECT_EQ(*record.evaluations, engine.evaluations());
    ASSERT_TRUE(record.error.has_value());
    if (c.expected == Found::Never) {
        EXPECT_FALSE(record.error->found);
        EXPECT_FALSE(record.foundCost.has_value());
        return;
    }
    ASSERT_TRUE(record.error->found);
    ASSERT_TRUE(record.foundCost.has_value());
    if (c.expected == Found::OnlyWhenFinished) {
        EXPECT_FALSE(trace.firstWithin) << "the fixture must find only when finished";
        EXPECT_EQ(record.foundCost->evaluations, *record.evaluations);
        EXPECT_EQ(record.foundCost->cpuSeconds, record.cpuSeconds);
        return;
    }
    ASSERT_TRUE(trace.firstWithin) << "the fixture must find during the search";
    const auto [generation, evaluations] = *trace.firstWithin;
    EXPECT_EQ(record.foundCost->evaluations, evaluations) << "generation " << generation;
    if (!c.robust) {
        EXPECT_EQ(evaluations, Population * (generation + 1)) << "each generation, 0 included, evaluates all";
        // Found from then on for good, or only later: the elite may leave the tolerance and come back.
        ASSERT_TRUE(record.foundGeneration.has_value());
        EXPECT_GE(*record.foundGeneration, generation);
    }
    EXPECT_LT(record.foundCost->evaluations, *record.evaluations);
    EXPECT_GT(record.foundCost->cpuSeconds, 0.0);
    EXPECT_LE(record.foundCost->cpuSeconds, record.cpuSeconds);
}

// Seeds found by running them. The robust answer is refined to a fraction of
// a pixel; its elites, scored on the picture shrunk by 2, come no nearer
// than a pixel or so.
const Tolerance Usual;
const Tolerance Tight{0.3, 0.005, 0.2};
const Tolerance Impossible{0.0, 0.0, 0.0};

INSTANTIATE_TEST_SUITE_P(Searches, FoundCost,
                         testing::Values(FoundCase{"ExactFoundDuringTheSearch", false, Usual, 18, Found::DuringTheSearch},
                                         FoundCase{"ExactNeverFound", false, Impossible, 18, Found::Never},
                                         FoundCase{"RobustFoundDuringTheSearch", true, Usual, 1, Found::DuringTheSearch},
                                         FoundCase{"RobustFoundOnlyWhenFinished", true, Tight, 1,
                                                   Found::OnlyWhenFinished}),
                         [](const testing::TestParamInfo<FoundCase> &info) { return info.param.name; });

} // namespace
