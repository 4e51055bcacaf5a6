// When the ring screen's spots join a run, and what each run counts for
// them: the screen runs once for the pictures, and every run that uses its
// spots counts their cost, wherever it ran.
#include "ScreenSchedule.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr std::int64_t ScreenCost = 500;

// Two runs of `populations` each on the same pictures: per population, how
// many spots joined and what was counted, and how often the screen ran. With
// `firstCutShort` a stop ends the first screen after one spot.
struct Runs {
    std::vector<std::size_t> joined;
    std::vector<std::int64_t> counted;
    std::vector<std::size_t> firstCandidates;
    int screened = 0;
};

Runs twoRuns(ScreenSchedule schedule, long populations, bool firstCutShort = false)
{
    Runs runs;
    const auto screen = [&runs, firstCutShort] {
        const bool cutShort = firstCutShort && runs.screened++ == 0;
        if (!firstCutShort)
            ++runs.screened;
        return Screened{std::vector<Candidate>(cutShort ? 1 : 3), ScreenCost, cutShort};
    };
    for (int run = 0; run < 2; ++run) {
        runs.firstCandidates.push_back(schedule.firstCandidates().size());
        schedule.newRun();
        schedule.newCount();
        for (long p = 0; p < populations; ++p) {
            const Screened due = schedule.due(p, screen);
            runs.joined.push_back(due.candidates.size());
            runs.counted.push_back(due.evaluations);
        }
    }
    return runs;
}

TEST(ScreenSchedule, JoinsOnceARunAndCountsInEveryRun)
{
    struct Case {
        const char *name;
        ScreenSchedule::When when;
        std::vector<std::size_t> joined;
        std::vector<std::int64_t> counted;
        std::vector<std::size_t> firstCandidates;
    };
    const Case cases[] = {
        {"never", ScreenSchedule::When::Never, {0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}, {0, 0}},
        // The second run begins with the spots, and counts them at its first population.
        {"at the start", ScreenSchedule::When::AtStart, {3, 0, 0, 0, 0, 0, 0, 0},
         {ScreenCost, 0, 0, 0, ScreenCost, 0, 0, 0}, {0, 3}},
        {"part way, after two populations", ScreenSchedule::When::PartWay, {0, 0, 3, 0, 0, 0, 3, 0},
         {0, 0, ScreenCost, 0, 0, 0, ScreenCost, 0}, {0, 0}},
    };
    for (const Case &c : cases) {
        const Runs runs = twoRuns(ScreenSchedule(c.when, 2), 4);
        EXPECT_EQ(runs.joined, c.joined) << c.name;
        EXPECT_EQ(runs.counted, c.counted) << c.name;
        EXPECT_EQ(runs.firstCandidates, c.firstCandidates) << c.name;
        EXPECT_EQ(runs.screened, c.when == ScreenSchedule::When::Never ? 0 : 1) << c.name;
    }
}

// A screen a stop cut short serves the run it ends, and the next run,
// beginning without its spots, screens again.
TEST(ScreenSchedule, AScreenCutShortServesItsRunOnlyAndTheNextScreensAgain)
{
    struct Case {
        const char *name;
        ScreenSchedule::When when;
        std::vector<std::size_t> joined;
        std::vector<std::int64_t> counted;
    };
    const Case cases[] = {
        {"at the start", ScreenSchedule::When::AtStart, {1, 0, 0, 0, 3, 0, 0, 0},
         {ScreenCost, 0, 0, 0, ScreenCost, 0, 0, 0}},
        {"part way", ScreenSchedule::When::PartWay, {0, 0, 1, 0, 0, 0, 3, 0},
         {0, 0, ScreenCost, 0, 0, 0, ScreenCost, 0}},
    };
    for (const Case &c : cases) {
        const Runs runs = twoRuns(ScreenSchedule(c.when, 2), 4, true);
        EXPECT_EQ(runs.joined, c.joined) << c.name;
        EXPECT_EQ(runs.counted, c.counted) << c.name;
        EXPECT_EQ(runs.firstCandidates, (std::vector<std::size_t>{0, 0})) << c.name;
        EXPECT_EQ(runs.screened, 2) << c.name;
    }
}

// A run that never gets part way never pays for the screen.
TEST(ScreenSchedule, ARunEndingBeforePartWayNeverScreens)
{
    EXPECT_EQ(twoRuns(ScreenSchedule(ScreenSchedule::When::PartWay, 5), 4).screened, 0);
}

} // namespace
