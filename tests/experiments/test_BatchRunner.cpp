// Batches on several threads: the same records for any number of threads,
// each equal to the run of its seed and setting on a fresh engine, each
// handed on once as it ends, and a stop that leaves only whole runs; the
// pictures prepared once for each distinct need of the settings; the plan
// run whole where no thread can be started.
#include "BatchRunner.h"

#include "PreparedPictures.h"

#include "ResultsCsv.h"
#include "SearchEngine.h"
#include "StoredPictures.h"
#include "ThreadsCannotStart.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace {

// A line without its timing columns, the last two.
std::string withoutTiming(const RunRecord &record)
{
    const std::string line = resultsLine(record);
    return line.substr(0, line.rfind(',', line.rfind(',') - 1));
}

RunConditions shortRuns()
{
    RunConditions conditions;
    conditions.request.generations = 40;
    // The placement seed 18 ends at on the stored pictures, so some runs find it.
    conditions.truth = truthPlacement(393, 49, 1.2588235294117647, 9.117647058823529, 0, 0);
    return conditions;
}

TEST(BatchRunnerThreads, SameRecordsForAnyNumberOfThreadsEachAsItsSeedRunAlone)
{
    const std::vector<PlannedRun> plan = planBatch({20, 50}, {0.8}, {0.01, 0.05}, {1, 2, 3, 18});
    const RunConditions conditions = shortRuns();
    std::vector<std::vector<std::string>> byJobs;
    for (const int jobs : {1, 3}) {
        BatchRunner runner(StoredPicture(), StoredTemplate(), conditions, jobs);
        std::vector<std::string> lines;
        for (const RunRecord &record : runner.run(plan))
            lines.push_back(withoutTiming(record));
        byJobs.push_back(lines);
    }
    ASSERT_EQ(byJobs[0].size(), plan.size());
    EXPECT_EQ(byJobs[0], byJobs[1]);

    for (const std::size_t i : {std::size_t{0}, plan.size() - 1}) {
        SearchEngine fresh;
        fresh.setPictures(StoredPicture(), StoredTemplate());
        EXPECT_EQ(withoutTiming(runSeed(fresh, plan[i], conditions)), byJobs[0][i]);
    }
}

TEST(BatchRunnerThreads, WithoutThreadsThePlanRunsWholeOnTheCallingThread)
{
#if defined(GAMATCH_THREAD_SANITIZER)
    GTEST_SKIP() << "the sanitizer stops a child that starts threads after a fork";
#endif
    const std::vector<PlannedRun> plan = planBatch({20}, {0.8}, {0.01}, {1, 2, 3});
    std::vector<std::string> expected;
    for (const RunRecord &record : BatchRunner(StoredPicture(), StoredTemplate(), shortRuns(), 1).run(plan))
        expected.push_back(withoutTiming(record));
    const int status = statusWithoutThreads([&] {
        BatchRunner runner(StoredPicture(), StoredTemplate(), shortRuns(), 3);
        std::vector<std::string> lines;
        for (const RunRecord &record : runner.run(plan))
            lines.push_back(withoutTiming(record));
        return lines == expected && runner.threadsStarted() == 0 ? 0 : 1;
    });
    EXPECT_EQ(status, 0) << "1: other runs, or a thread started; 100: the fixture failed; over 128: a signal";
}

TEST(BatchRunnerThreads, EachCompletedRunIsHandedOnOnceOneCallAtATime)
{
    const std::vector<PlannedRun> plan = planBatch({20, 50}, {0.8}, {0.01}, {1, 2, 3, 4, 5, 6});
    BatchRunner runner(StoredPicture(), StoredTemplate(), shortRuns(), 3);
    std::vector<std::string> handedOn;
    std::atomic<int> inside = 0;
    int overlaps = 0;
    const std::vector<RunRecord> records = runner.run(plan, {}, [&](const RunRecord &record) {
        overlaps += inside++ != 0;
        handedOn.push_back(withoutTiming(record));
        --inside;
    });
    std::vector<std::string> returned;
    for (const RunRecord &record : records)
        returned.push_back(withoutTiming(record));
    std::sort(handedOn.begin(), handedOn.end());
    std::sort(returned.begin(), returned.end());
    EXPECT_EQ(handedOn, returned);
    EXPECT_EQ(handedOn.size(), plan.size());
    EXPECT_EQ(overlaps, 0);
}

struct EngineCountCase {
    int jobs;
    int runs;
    int engines;
};

TEST(BatchRunnerThreads, NoMoreEnginesThanRunsAndAllReadOnePreparedCopyOfThePictures)
{
    const EngineCountCase cases[] = {{1, 4, 1}, {3, 4, 3}, {8, 2, 2}, {1024, 1, 1}};
    RunConditions conditions = shortRuns();
    conditions.request.generations = 2;
    for (const EngineCountCase &c : cases) {
        std::vector<std::uint32_t> seeds;
        for (int seed = 1; seed <= c.runs; ++seed)
            seeds.push_back(static_cast<std::uint32_t>(seed));
        BatchRunner runner(StoredPicture(), StoredTemplate(), conditions, c.jobs);
        EXPECT_EQ(runner.engines(), 0) << "engines are made for a plan";
        EXPECT_EQ(runner.run(planBatch({20}, {0.8}, {0.01}, seeds)).size(), static_cast<std::size_t>(c.runs));
        EXPECT_EQ(runner.engines(), c.engines) << c.jobs << " jobs, " << c.runs << " runs";
        // The runner's own handle and one per engine: no engine holds a copy of its own.
        ASSERT_EQ(runner.pictures().size(), 1u);
        EXPECT_EQ(runner.pictures().front().use_count(), 1 + c.engines) << c.jobs << " jobs, " << c.runs << " runs";
    }
}

TEST(BatchRunnerThreads, ASweepOfARobustOptionRunsEachSettingAsAFreshEngineWould)
{
    RunConditions conditions;
    conditions.request.robust = true;
    SettingLists lists;
    lists.given[static_cast<std::size_t>(SweptOption::Restarts)] = {2, 1};
    const std::vector<PlannedRun> plan = planBatch(planSettings(lists), {2, 1});
    ASSERT_EQ(plan.size(), 4u);
    for (int jobs : {1, 2}) {
        // One job: one engine runs both settings, one after the other.
        BatchRunner runner(StoredPicture(), StoredTemplate(), conditions, jobs);
        const std::vector<RunRecord> records = runner.run(plan);
        ASSERT_EQ(records.size(), plan.size());
        EXPECT_EQ(runner.pictures().size(), 1u) << "restarts need no other pictures";
        for (std::size_t i = 0; i < plan.size(); ++i) {
            EXPECT_EQ(records[i].setting.value(SweptOption::Restarts), i < 2 ? 1.0 : 2.0) << i;
            EXPECT_EQ(records[i].seed, 1u + i % 2) << i;
            SearchEngine fresh;
            fresh.setPictures(StoredPicture(), StoredTemplate());
            EXPECT_EQ(withoutTiming(runSeed(fresh, plan[i], conditions)), withoutTiming(records[i]))
                << jobs << " jobs, run " << i;
            EXPECT_EQ(fresh.configuration().restarts, i < 2 ? 1 : 2);
        }
    }
}

struct PreparedNeedCase {
    const char *name;
    SearchConfiguration configuration;
    bool exactPicturesServe;
    bool robustPicturesServe;
};

TEST(PreparedPictures, ServeOnlySearchesThatReadWhatWasPrepared)
{
    const SearchConfiguration robust = RobustSearch(721, 175);
    SearchConfiguration robustOtherwise = robust;
    robustOtherwise.restarts = 3;
    robustOtherwise.bitsPerCoordinate = 10;
    robustOtherwise.correlation.candidates = 2;
    robustOtherwise.instances = 4;
    SearchConfiguration unmasked = robust;
    unmasked.correlation.mask = false;
    SearchConfiguration finer = ExactSearch;
    finer.bitsPerCoordinate = 10;
    finer.restarts = 2;
    const PreparedNeedCase cases[] = {
        {"the exact search", ExactSearch, true, false},
        {"finer genes of the absolute difference", finer, true, false},
        {"the preset with other numbers", robustOtherwise, false, true},
        {"the preset without its mask", unmasked, false, false},
    };
    const PreparedPictures exactPictures(StoredPicture(), StoredTemplate(), ExactSearch);
    const PreparedPictures robustPictures(StoredPicture(), StoredTemplate(), robust);
    for (const PreparedNeedCase &c : cases) {
        EXPECT_EQ(exactPictures.serves(c.configuration), c.exactPicturesServe) << c.name;
        EXPECT_EQ(robustPictures.serves(c.configuration), c.robustPicturesServe) << c.name;
    }
}

// A range across scale 1 gets the levels of its larger scales too: the
// pyramid built for it serves another such range, not one below scale 1
// alone, whose coarsest level is finer although its templates are the same.
TEST(PreparedPictures, ARangeAcrossScaleOneSharesItsLevelsOnlyWithRangesThatNeedThem)
{
    const auto withScales = [](double smallest, double largest) {
        SearchConfiguration configuration = RobustSearch(721, 175);
        configuration.poses.scaleMin = smallest;
        configuration.poses.scaleMax = largest;
        return configuration;
    };
    const PreparedPictures acrossOne(StoredPicture(), StoredTemplate(), withScales(0.5, 3.0));
    EXPECT_TRUE(acrossOne.serves(withScales(0.6, 2.0)));
    EXPECT_FALSE(acrossOne.serves(withScales(0.5, 0.9)));
    EXPECT_FALSE(acrossOne.serves(withScales(1.0, 2.0))) << "no template shrunk";
    const PreparedPictures belowOne(StoredPicture(), StoredTemplate(), withScales(0.5, 0.9));
    EXPECT_FALSE(belowOne.serves(withScales(0.5, 3.0)));
}

TEST(BatchRunnerThreads, StopFromAnotherThreadLeavesOnlyWholeRuns)
{
    RunConditions conditions;
    conditions.request.generations = 100000;
    // Above any fitness: only the stop ends these runs (the stored template
    // has fitness exactly 1 at its placement).
    conditions.request.stopFitness = 2.0;
    const std::vector<PlannedRun> plan = planBatch({50}, {0.8}, {0.01}, {1, 2, 3, 4, 5, 6});
    BatchRunner runner(StoredPicture(), StoredTemplate(), conditions, 2);
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        runner.requestStop();
    });
    const auto started = std::chrono::steady_clock::now();
    std::atomic<int> handedOn = 0;
    const std::vector<RunRecord> records = runner.run(plan, {}, [&](const RunRecord &) { ++handedOn; });
    stopper.join();
    EXPECT_TRUE(records.empty()) << "every run was cut short, so none is kept";
    EXPECT_EQ(handedOn, 0) << "nor handed on";
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(60));
}

// Preparing a large template's pictures costs a second or more for each
// distinct need of the settings: after a stop no more are prepared and no
// run starts.
TEST(BatchRunnerStop, AStopBeforeTheRunPreparesNothingAndRunsNothing)
{
    std::vector<PlannedRun> plan = planBatch({20}, {0.8}, {0.01}, {1, 2});
    BatchRunner runner(StoredPicture(), StoredTemplate(), shortRuns(), 2);
    runner.requestStop();
    int lastShown = -1;
    const std::vector<RunRecord> records = runner.run(plan, [&](int done, int) { lastShown = done; });
    EXPECT_TRUE(records.empty());
    EXPECT_TRUE(runner.pictures().empty()) << "no pictures prepared";
    EXPECT_EQ(runner.engines(), 0) << "no engine made";
    EXPECT_EQ(lastShown, 0) << "the progress is told the end";
}

} // namespace
