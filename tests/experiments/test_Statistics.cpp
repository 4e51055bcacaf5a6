// The statistics of a batch against worked values: Wilson intervals from
// Newcombe's table of proportions, quartiles worked by hand, and the
// summary of a small set of runs: what finding cost, a goal only where one
// applies, and its settings labelled by what varies.
#include "BatchSummary.h"
#include "Statistics.h"

#include <QJsonArray>

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// Checks the numbers behind a batch report and the text and JSON made from them. The first tests
// call wilsonInterval and quartiles directly with tables of worked cases. The others build run
// records with small helpers, pass them through summarize, which groups them by setting, and
// compare the summaries or what summaryTable and summaryJson make of them. Quartiles recur in
// those summaries, so the expected medians and bounds follow the same interpolation. Labels and
// extra table columns depend on the whole set of settings, since only options that differ within
// it are named.
struct WilsonCase {
    int successes;
    int trials;
    double low;
    double high;
};

TEST(Statistics, WilsonIntervalMatchesWorkedValues)
{
    // Newcombe (1998), "Two-sided confidence intervals for the single
    // proportion", table I, score method without continuity correction.
    const WilsonCase cases[] = {
        {81, 263, 0.2553, 0.3662}, {15, 148, 0.0624, 0.1605}, {0, 20, 0.0, 0.1611}, {1, 29, 0.0061, 0.1718},
        // Worked by hand: p = 1/2, n = 10 and the two ends of n = 10.
        {5, 10, 0.2366, 0.7634},   {10, 10, 0.7225, 1.0},     {0, 10, 0.0, 0.2775},
    };
    for (const WilsonCase &c : cases) {
        SCOPED_TRACE(testing::Message() << c.successes << " of " << c.trials);
        const Interval interval = wilsonInterval(c.successes, c.trials);
        // The expected values have four decimals, so the tolerance is half a unit of the last one.
        EXPECT_NEAR(interval.low, c.low, 5e-5);
        EXPECT_NEAR(interval.high, c.high, 5e-5);
    }
    // Without trials there is no share to compute, and the interval must be the whole range from 0
    // to 1 rather than the result of a division by zero.
    const Interval none = wilsonInterval(0, 0);
    EXPECT_EQ(none.low, 0.0);
    EXPECT_EQ(none.high, 1.0);
}

struct QuartileCase {
    std::vector<double> values;
    double lower;
    double median;
    double upper;
};

TEST(Statistics, QuartilesInterpolateBetweenOrderStatistics)
{
    // The position in the sorted values is h = (n - 1)p, counted from 0. For {4, 1, 3, 2} the
    // lower quartile has h = 3 * 0.25 = 0.75, which gives 1 + 0.75 * (2 - 1) = 1.75. The input is
    // unsorted on purpose, and a single value is all three quartiles.
    const QuartileCase cases[] = {
        {{5}, 5, 5, 5},
        {{4, 1, 3, 2}, 1.75, 2.5, 3.25},
        // h = 5p: 15 + 0.25 * 21, (36 + 39) / 2, 39 + 0.75 * 1.
        {{41, 7, 39, 15, 40, 36}, 20.25, 37.5, 39.75},
        {{1, 2, 3, 4, 5}, 2, 3, 4},
    };
    for (const QuartileCase &c : cases) {
        const Quartiles q = quartiles(c.values);
        EXPECT_DOUBLE_EQ(q.lower, c.lower);
        EXPECT_DOUBLE_EQ(q.median, c.median);
        EXPECT_DOUBLE_EQ(q.upper, c.upper);
    }
}

RunRecord record(int population, std::uint32_t seed, int generations, bool goal, std::optional<bool> found,
                 double cpu)
{
    RunRecord r;
    r.setting.populationSize = population;
    r.seed = seed;
    r.generations = generations;
    r.goalReached = goal;
    // Three states are kept apart: no value leaves the error unset, as for a run without a truth,
    // while false means that the truth is known and was not found.
    if (found) {
        r.error = PlacementError{};
        r.error->found = *found;
    }
    r.cpuSeconds = cpu;
    return r;
}

TEST(Statistics, SummaryGroupsBySettingAndCountsOnlyRunsAtTheGoalForGenerations)
{
    // In the group of population 20, seeds 2, 3 and 4 reach the goal after 40, 60 and 80
    // generations, so the quartiles are 50, 60 and 70; the 300 generations of seed 1 stay out. The
    // CPU median covers all four runs: (0.2 + 0.3) / 2 = 0.25. Seed 3 reaches the goal without
    // being found, so the two counts differ.
    const std::vector<RunRecord> records{
        record(20, 1, 300, false, false, 0.4), record(20, 2, 40, true, true, 0.1), record(20, 3, 60, true, false, 0.2),
        record(20, 4, 80, true, true, 0.3),    record(50, 1, 10, true, std::nullopt, 1.0),
    };
    const std::vector<SettingSummary> summaries = summarize(records);
    ASSERT_EQ(summaries.size(), 2u);
    const SettingSummary &first = summaries[0];
    EXPECT_EQ(first.setting.populationSize, 20);
    EXPECT_EQ(first.runs, 4);
    EXPECT_EQ(first.goal.count, 3);
    ASSERT_TRUE(first.found.has_value());
    EXPECT_EQ(first.found->count, 2);
    ASSERT_TRUE(first.generationsToGoal.has_value());
    EXPECT_DOUBLE_EQ(first.generationsToGoal->lower, 50);
    EXPECT_DOUBLE_EQ(first.generationsToGoal->median, 60);
    EXPECT_DOUBLE_EQ(first.generationsToGoal->upper, 70);
    EXPECT_DOUBLE_EQ(first.medianCpuSeconds, 0.25);
    EXPECT_FALSE(summaries[1].found.has_value()) << "runs without a truth have no found rate";
}

// A found run that had spent `evaluations` and `cpu` when it found.
RunRecord foundAfter(std::uint32_t seed, std::int64_t evaluations, double cpu)
{
    // The totals of the run are twice the cost at finding, so a summary that used the totals by
    // mistake would show doubled values.
    RunRecord r = record(20, seed, 100, false, true, 2 * cpu);
    r.foundCost = RunCost{evaluations, cpu};
    r.evaluations = 2 * evaluations;
    return r;
}

TEST(Statistics, WhatFindingCostIsSummedUpOverTheFoundRunsThatCountedIt)
{
    // The costs that count are 100, 200 and 400 evaluations, so the quartiles are 100 + 0.5 * 100
    // = 150, then 200, then 200 + 0.5 * 200 = 300. The run with seed 4 found nothing and adds no
    // cost.
    std::vector<RunRecord> records{foundAfter(1, 400, 0.04), foundAfter(2, 100, 0.01), foundAfter(3, 200, 0.02),
                                   record(20, 4, 100, false, false, 0.5)};
    // A found run from a file written before costs were counted: unknown, not free.
    records.push_back(record(20, 5, 100, false, true, 0.5));
    const SettingSummary summary = summarize(records).front();
    ASSERT_TRUE(summary.evaluationsToFound.has_value());
    EXPECT_DOUBLE_EQ(summary.evaluationsToFound->lower, 150);
    EXPECT_DOUBLE_EQ(summary.evaluationsToFound->median, 200);
    EXPECT_DOUBLE_EQ(summary.evaluationsToFound->upper, 300);
    ASSERT_TRUE(summary.cpuSecondsToFound.has_value());
    EXPECT_DOUBLE_EQ(summary.cpuSecondsToFound->median, 0.02);
    // With no found run at all the cost has no value, rather than being 0.
    EXPECT_FALSE(summarize({record(20, 1, 100, false, false, 0.5)}).front().evaluationsToFound.has_value());
}

struct GoalCase {
    const char *name;
    bool judgesPresence;
    std::vector<bool> reached;
    bool applies;
};

TEST(Statistics, AGoalAppliesUnlessRunsThatJudgePresenceNeverReachIt)
{
    const GoalCase cases[] = {
        {"exact, none reached", false, {false, false}, true},
        {"exact, one reached", false, {false, true}, true},
        {"presence, none reached: only a limit", true, {false, false}, false},
        {"presence, one reached", true, {true, false}, true},
    };
    for (const GoalCase &c : cases) {
        std::vector<RunRecord> records;
        for (const bool reached : c.reached) {
            // The seed is the position counted from 1, so the runs of a case differ in seed but
            // share one setting and form one group.
            records.push_back(record(20, static_cast<std::uint32_t>(records.size() + 1), 100, reached, true, 0.1));
            if (c.judgesPresence)
                records.back().presence = RunPresence{true, 0.9};
        }
        const std::vector<SettingSummary> summaries = summarize(records);
        EXPECT_EQ(summaries.front().goalApplies, c.applies) << c.name;
        // The table says nothing of a goal that does not apply; the JSON says whether it does.
        const std::string table = summaryTable(summaries, 2);
        // The word is searched for in the whole table, so neither a heading nor a line below may
        // mention a goal that does not apply.
        EXPECT_EQ(table.find("goal") != std::string::npos, c.applies) << c.name << "\n" << table;
        EXPECT_EQ(summaryJson(summaries, 2)["settings"].toArray()[0].toObject()["goal_applies"].toBool(), c.applies)
            << c.name;
        EXPECT_NE(table.find("evaluations to find"), std::string::npos) << "runs with a truth: " << table;
    }
}


struct LabelCase {
    const char *name;
    std::vector<RunSetting> settings;
    std::vector<std::string> labels;
};

// Without a value the option stays unset, which the label shows as "restarts default"; that counts
// as different from a given number.
RunSetting restarts(std::optional<double> value, int population = 50)
{
    RunSetting setting;
    setting.populationSize = population;
    setting.value(SweptOption::Restarts) = value;
    return setting;
}

TEST(Statistics, SettingsAreLabelledByTheOptionsThatVary)
{
    // With a single setting nothing varies, so its label spells out all terms. With several, terms
    // that are equal throughout are dropped, as cross and mutation are here.
    const LabelCase cases[] = {
        {"one setting: all of it", {restarts(4)}, {"population 50, cross 0.8, mutation 0.01, restarts 4"}},
        {"a sweep of restarts", {restarts(4), restarts(8)}, {"restarts 4", "restarts 8"}},
        {"restarts given to only some", {restarts(std::nullopt), restarts(8)}, {"restarts default", "restarts 8"}},
        {"two options", {restarts(4, 20), restarts(4, 30), restarts(8, 30)},
         {"population 20, restarts 4", "population 30, restarts 4", "population 30, restarts 8"}},
    };
    for (const LabelCase &c : cases) {
        // Worked out once from all settings of the case, because a single setting cannot tell
        // which of its options vary.
        const std::vector<std::string_view> varying = varyingTerms(c.settings);
        for (std::size_t i = 0; i < c.settings.size(); ++i)
            EXPECT_EQ(settingLabel(c.settings[i], varying), c.labels[i]) << c.name;
    }
}

TEST(Statistics, TheSummaryTableAddsAColumnForEachOtherOptionThatVaries)
{
    // The two records are alike, even in seed, so the restarts set below are the one thing that
    // splits them into two rows.
    std::vector<RunRecord> records{record(50, 1, 300, false, std::nullopt, 0.1),
                                   record(50, 1, 300, false, std::nullopt, 0.1)};
    records[0].setting = restarts(4);
    records[1].setting = restarts(16);
    const std::vector<std::string> table = [&] {
        std::vector<std::string> rows;
        std::istringstream text(summaryTable(summarize(records), 2));
        for (std::string row; std::getline(text, row);)
            rows.push_back(row);
        return rows;
    }();
    ASSERT_EQ(table.size(), 4u);
    // The exact blanks check the alignment as well: columns are flush right, so 16 has one blank
    // less before it than 4.
    EXPECT_NE(table[0].find("mutation  restarts  runs"), std::string::npos) << table[0];
    EXPECT_NE(table[1].find("0.01         4     1"), std::string::npos) << table[1];
    EXPECT_NE(table[2].find("0.01        16     1"), std::string::npos) << table[2];
    const QJsonObject json = summaryJson(summarize(records), 2);
    EXPECT_EQ(json["settings"].toArray()[1].toObject()["restarts"].toInt(), 16);

    // The same restarts everywhere vary nothing: the table stays as it was.
    records[1].setting = restarts(4);
    // Both records now belong to one setting, and another seed keeps them two distinct runs.
    records[1].seed = 2;
    EXPECT_EQ(summaryTable(summarize(records), 2).find("restarts"), std::string::npos);
}

} // namespace
