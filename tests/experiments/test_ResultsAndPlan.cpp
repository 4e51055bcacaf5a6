// The plan of a batch and its shards, the placement in the summary's terms
// and its errors, and the results file read back exactly.
#include "BatchPlan.h"
#include "Placement.h"
#include "ResultsCsv.h"
#include "SearchSpace.h"
#include "TextFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace {

TEST(BatchPlan, EveryCombinationSortedBySettingThenSeedWithoutDuplicates)
{
    // Population 50 and seed 1 are given twice and count once: 2 populations, 2 cross rates, 1
    // mutation rate and 3 seeds make 12 runs.
    const std::vector<PlannedRun> plan = planBatch({50, 20, 50}, {0.9, 0.6}, {0.01}, {3, 1, 2, 1});
    ASSERT_EQ(plan.size(), 2u * 2u * 1u * 3u);
    // The seed varies fastest, then the cross rate, then the population. Runs 0 to 2 are
    // population 20 at 0.6 with seeds 1 to 3, so run 3 is the first at 0.9.
    EXPECT_EQ(plan.front().setting, (RunSetting{20, 0.6, 0.01}));
    EXPECT_EQ(plan.front().seed, 1u);
    EXPECT_EQ(plan[2].seed, 3u);
    EXPECT_EQ(plan[3].setting, (RunSetting{20, 0.9, 0.01}));
    EXPECT_EQ(plan.back().setting, (RunSetting{50, 0.9, 0.01}));
    EXPECT_EQ(plan.back().seed, 3u);
}

TEST(BatchPlan, ShardsCoverThePlanOnceAndEachTakesEverySetting)
{
    // Ten runs, so 11 shards must leave at least one shard empty without losing or repeating a
    // run, and 10 is the most that can all have work.
    const std::vector<PlannedRun> plan = planBatch({10, 20}, {0.8}, {0.01}, {1, 2, 3, 4, 5});
    for (const int shards : {1, 3, 10, 11}) {
        std::vector<std::pair<RunSetting, std::uint32_t>> seen;
        for (int shard = 1; shard <= shards; ++shard) {
            for (const PlannedRun &run : shardOf(plan, shard, shards))
                seen.emplace_back(run.setting, run.seed);
        }
        // The plan is sorted by setting and then seed, which is also how these pairs compare, so
        // sorting the gathered runs brings back the plan's order. A run left out or taken twice
        // then shows in the size or in the first pair that differs.
        std::sort(seen.begin(), seen.end());
        ASSERT_EQ(seen.size(), plan.size()) << shards;
        for (std::size_t i = 0; i < plan.size(); ++i)
            EXPECT_EQ(seen[i], std::make_pair(plan[i].setting, plan[i].seed));
    }
    // The first five runs have population 10 and the last five 20, so a shard with one at its
    // front and the other at its back reaches across both settings.
    const std::vector<PlannedRun> second = shardOf(plan, 2, 3);
    EXPECT_EQ(second.front().setting.populationSize, 10);
    EXPECT_EQ(second.back().setting.populationSize, 20);
}

// Two numbers in braces can also make one SweptValue, a range, as {0.5, 3.0} does further down.
// Naming the list makes values({8, 2}) two values of one option.
std::vector<SweptValue> values(std::initializer_list<SweptValue> list)
{
    return list;
}

// The option's number is its index in the lists. Options not named keep an empty list, which still
// counts as one choice, not none: otherwise the product of the choices would be zero.
SettingLists sweepOf(std::initializer_list<std::pair<SweptOption, std::vector<SweptValue>>> given)
{
    SettingLists lists;
    for (const auto &[option, list] : given)
        lists.given[static_cast<std::size_t>(option)] = list;
    return lists;
}

// Assigning through value() gives the option a value; options not named stay empty, which differs
// from being set to a default.
RunSetting settingWith(std::initializer_list<std::pair<SweptOption, SweptValue>> given)
{
    RunSetting setting;
    for (const auto &[option, value] : given)
        setting.value(option) = value;
    return setting;
}

TEST(BatchPlan, SweptOptionsRunEveryCombinationInColumnOrderWhateverTheSpelling)
{
    using enum SweptOption;
    // The two sweeps hold the same values with the options swapped, the numbers in another order
    // and different repeats, so they must give equal plans.
    const SettingLists spelt = sweepOf({{Bits, values({12, 10, 12})}, {Restarts, values({8, 2})}});
    const SettingLists respelt = sweepOf({{Restarts, values({2, 8, 2})}, {Bits, values({10, 12})}});
    // Restarts changes slowest although the first sweep names Bits first: the order is that of the
    // columns, not that of the arguments.
    const std::vector<RunSetting> expected{settingWith({{Restarts, 2}, {Bits, 10}}),
                                           settingWith({{Restarts, 2}, {Bits, 12}}),
                                           settingWith({{Restarts, 8}, {Bits, 10}}),
                                           settingWith({{Restarts, 8}, {Bits, 12}})};
    EXPECT_EQ(planSettings(spelt), expected);
    EXPECT_EQ(planSettings(respelt), expected);
    // Six combinations are written, 3 by 2, but 12 is repeated. The count must leave out repeats
    // as the plan does, or it would promise more settings than are run.
    EXPECT_EQ(settingCount(spelt), 4u);
    EXPECT_FALSE(expected.front().value(Stall).has_value()) << "an option not given stays the search's";

    // Then the seeds: setting by setting, each seed once.
    const std::vector<PlannedRun> plan = planBatch(planSettings(spelt), {2, 1, 2});
    ASSERT_EQ(plan.size(), 8u);
    // Two distinct seeds per setting: runs 0 and 1 are setting 0 with seeds 1 and 2, runs 2 and 3
    // are setting 1, and so on.
    for (std::size_t i = 0; i < plan.size(); ++i) {
        EXPECT_EQ(plan[i].setting, expected[i / 2]) << i;
        EXPECT_EQ(plan[i].seed, 1u + i % 2) << i;
    }

    // The population and the rates come first; counting never overflows.
    SettingLists many = sweepOf({{Restarts, values({1, 0})}});
    // Sorted, the settings are (20, 0), (20, 1), (30, 0), (30, 1) as population and restarts.
    // Index 1 tells the orders apart: were restarts the slower one, it would hold population 30.
    many.populationSizes = {30, 20};
    RunSetting second = settingWith({{Restarts, 1}});
    second.populationSize = 20;
    EXPECT_EQ(planSettings(many)[1], second);
    // A thousand distinct values for each of the nine options or more make at least 10 to the 27th
    // settings, far past 64 bits. The count has to stop at the largest value rather than wrap to a
    // small number that looks acceptable. It must also do so without building the settings, which
    // no memory could hold.
    for (std::vector<SweptValue> &list : many.given)
        for (int i = 0; i < 1000; ++i)
            list.push_back(i);
    EXPECT_EQ(settingCount(many), std::numeric_limits<std::size_t>::max());
}

// The setting is laid over the base request, and the outcome must equal that of the request in
// alone. When refused is true, both ways must fail with the same message.
struct ResolvedSettingCase {
    const char *name;
    SearchRequest base;
    RunSetting setting;
    SearchRequest alone; // the same search asked for in one request
    bool refused;
};

TEST(BatchPlan, EachSettingResolvesAsTheRequestThatGivesItsValuesDirectly)
{
    using enum SweptOption;
    // The requests build on one another: robust and pyramid serve as bases, while robustWith and
    // everything repeat them with the values of a setting written in directly.
    SearchRequest robust;
    robust.robust = true;
    SearchRequest robustWith = robust;
    robustWith.restarts = 3;
    robustWith.instances = 2;
    // Every swept option at once, none at its default: a value left out would show.
    SearchRequest pyramid;
    pyramid.measure = FitnessMeasure::Correlation;
    pyramid.pyramid = true;
    SearchRequest everything = pyramid;
    everything.scaleRange = {0.5, 3.0};
    everything.angleRange = {-180.0, 180.0};
    everything.generations = 77;
    everything.stopFitness = 0.9;
    everything.stallGenerations = 10;
    everything.restarts = 4;
    everything.bitsPerCoordinate = 10;
    everything.candidates = 3;
    everything.instances = 5;
    // Restarts with no stall limit, which the search refuses. The setting has to be refused in the
    // same words, not quietly run with the value dropped.
    SearchRequest unstalled;
    unstalled.restarts = 4;
    SearchRequest scaleOnly;
    scaleOnly.scaleRange = {0.5, 1.0};
    const ResolvedSettingCase cases[] = {
        {"robust, restarts doubled for instances", robust, settingWith({{Restarts, 3}, {Instances, 2}}), robustWith,
         false},
        {"every option", pyramid,
         settingWith({{MaxGenerations, 77}, {StopFitness, 0.9}, {Stall, 10}, {Restarts, 4}, {Bits, 10},
                      {Candidates, 3}, {Instances, 5}, {ScaleRange, {0.5, 3.0}}, {AngleRange, {-180, 180}}}),
         everything, false},
        {"a range the exact search cannot take", {}, settingWith({{ScaleRange, {0.5, 1.0}}}), scaleOnly, true},
        {"restarts without one", {}, settingWith({{Restarts, 4}}), unstalled, true},
    };
    // Equal errors alone would also pass if both were empty, or if both were refused by mistake,
    // so each case says as well whether it expects a refusal.
    for (const ResolvedSettingCase &c : cases) {
        RunSetting setting = c.setting;
        setting.populationSize = 30;
        setting.crossRate = 0.6;
        const ResolvedSearch resolved = resolveSetting(c.base, setting, 1000, 800);
        const ResolvedSearch alone = resolveSearch(c.alone, 1000, 800);
        EXPECT_EQ(resolved.error, alone.error) << c.name;
        EXPECT_EQ(!resolved.error.empty(), c.refused) << c.name;
        // The population and cross rate belong to the setting and are not in the request compared
        // with, so they are written into its configuration by hand. The mutation rate is left at
        // its default on both sides.
        SearchConfiguration expected = alone.configuration;
        expected.run.populationSize = 30;
        expected.run.crossRate = 0.6;
        EXPECT_TRUE(resolved.configuration == expected) << c.name;
    }
}

TEST(Placement, AnglesAreSignedAndErrorsWrapRoundTheCircle)
{
    // Angles above a half turn lose 360: 345.47 becomes -14.53, close to but not exactly so in
    // floating point. 180 itself stays positive, and -190 gains 360 to become 170.
    EXPECT_NEAR(NormalisedAngle(345.47), -14.53, 1e-9);
    EXPECT_EQ(NormalisedAngle(15.0), 15.0);
    EXPECT_EQ(NormalisedAngle(180.0), 180.0);
    EXPECT_EQ(NormalisedAngle(-190.0), 170.0);

    // A 32 x 20 template shifted to (10, 4) turns about (26, 14).
    const Placement truth = truthPlacement(10, 4, 1.5, 350, 32, 20);
    // Half the template's size is added to the shift: 10 + 32 / 2 = 26 and 4 + 20 / 2 = 14. The
    // angle is stored signed, 350 - 360 = -10.
    EXPECT_EQ(truth.centreX, 26.0);
    EXPECT_EQ(truth.centreY, 14.0);
    EXPECT_EQ(truth.angle, -10.0);

    const Tolerance tolerance;
    struct Case {
        Placement found;
        double centre;
        double scale;
        double angle;
        bool isFound;
    };
    // The first case shows that the limits are inclusive: 3 pixels and 1.5 degrees still count. In
    // the second, 2 pixels each way are 2.83 in a straight line, within 3, though their sum is
    // not. In the last, 8 - (-10) = 18 degrees, not the 342 that raw angles of 8 and 350 would
    // give.
    const Case cases[] = {
        {truthPlacement(13, 4, 1.5, 351.5, 32, 20), 3.0, 0.0, 1.5, true},    // on every edge of the tolerance
        {truthPlacement(12, 6, 1.5, 350, 32, 20), std::sqrt(8.0), 0.0, 0.0, true},
        {truthPlacement(13.5, 4, 1.5, 350, 32, 20), 3.5, 0.0, 0.0, false},  // too far
        {truthPlacement(10, 4, 1.56, 350, 32, 20), 0.0, 0.06, 0.0, false},  // scale off
        {truthPlacement(10, 4, 1.5, 8, 32, 20), 0.0, 0.0, 18.0, false},     // across 0 degrees
    };
    for (const Case &c : cases) {
        // Errors are found minus truth and keep their sign for scale and angle, while the centre
        // error is a distance and cannot be negative.
        const PlacementError error = placementError(c.found, truth, tolerance);
        EXPECT_NEAR(error.centrePixels, c.centre, 1e-12);
        EXPECT_NEAR(error.scale, c.scale, 1e-12);
        EXPECT_NEAR(error.angleDegrees, c.angle, 1e-12);
        EXPECT_EQ(error.found, c.isFound);
    }
    // Across +-180 the error is the short way round, and a truth just across counts as found.
    const std::array<std::array<double, 3>, 5> acrossTheHalfCircle{{
        {179.0, -179.0, -2.0},
        {179.9, -179.9, -0.2},
        {-179.9, 179.9, 0.2},
        {180.0, -180.0, 0.0},
        {-170.0, 170.0, 20.0},
    }};
    // The plain difference of 179 and -179 is 358, which wraps to -2; -170 and 170 give -340,
    // which wraps to 20. 180 and -180 are the same direction.
    for (const auto &[found, true_, error] : acrossTheHalfCircle) {
        // The placements differ in angle alone, so found depends on nothing else: errors of 0.2
        // and 0 degrees are within 1.5, those of 2 and 20 are not.
        const PlacementError e =
            placementError(truthPlacement(0, 0, 1, found, 2, 2), truthPlacement(0, 0, 1, true_, 2, 2), tolerance);
        EXPECT_NEAR(e.angleDegrees, error, 1e-9) << found << " against " << true_;
        EXPECT_EQ(e.found, std::abs(error) <= tolerance.angleDegrees) << found << " against " << true_;
    }
}

TEST(ResultsCsv, LinesReadBackExactlyWithAndWithoutATruth)
{
    RunRecord withTruth;
    // Neither 0.1 + 0.2 nor a third has a short decimal form. Writing too few digits would read
    // back as a neighbouring number, and the runs would no longer group under their setting.
    withTruth.setting = {37, 0.1 + 0.2, 1.0 / 3.0};
    // The largest seed 32 bits can hold, which a reader going through a signed int would refuse or
    // turn negative.
    withTruth.seed = 4294967295u;
    withTruth.generations = 71;
    withTruth.goalReached = true;
    withTruth.fitness = 0.99056372549019611;
    withTruth.placement = truthPlacement(393, 49, 1.2588235294117647, 9.117647058823529, 32, 32);
    withTruth.error = PlacementError{1.25, -0.0125, 0.5, true};
    withTruth.foundGeneration = 12;
    withTruth.foundCost = RunCost{350, 0.00625};
    withTruth.evaluations = 3600;
    // A step is a generation and the best fitness from then on, so generations without a step take
    // the value of the step before.
    withTruth.bestFitnessSteps = {{0, 0.5}, {3, 0.75}, {71, 0.99056372549019611}};
    withTruth.cpuSeconds = 0.0123;
    withTruth.wallSeconds = 0.0456;
    // A run with no known truth leaves its error, found generation and cost fields empty, while
    // the evaluations of the whole run stay.
    RunRecord without = withTruth;
    without.error.reset();
    without.foundGeneration.reset();
    without.foundCost.reset();
    without.stalled = true;

    const std::string text =
        std::string(ResultsHeader) + "\n" + resultsLine(withTruth) + "\n" + resultsLine(without) + "\n";
    const ResultsReadResult read = parseResults(text);
    ASSERT_EQ(read.error, "");
    ASSERT_EQ(read.records.size(), 2u);
    EXPECT_EQ(resultsLine(read.records[0]), resultsLine(withTruth));
    EXPECT_EQ(resultsLine(read.records[1]), resultsLine(without));
    // Compared for equality on purpose: a tolerance would hide the loss of the last digits that
    // this test is there to catch.
    EXPECT_EQ(read.records[0].setting.crossRate, 0.1 + 0.2);
    // Generation 2 lies between the steps at 0 and 3, so it still has 0.5. Generation 500 is past
    // the last step at 71 and keeps that step's fitness.
    EXPECT_EQ(read.records[0].bestFitnessAt(2), 0.5);
    EXPECT_EQ(read.records[0].bestFitnessAt(500), 0.99056372549019611);
    // Empty fields must come back as no error at all; zeros would read as a perfect match.
    EXPECT_FALSE(read.records[1].error.has_value());
    ASSERT_TRUE(read.records[0].foundCost.has_value());
    EXPECT_EQ(read.records[0].foundCost->evaluations, 350);
    EXPECT_EQ(read.records[0].foundCost->cpuSeconds, 0.00625);
    EXPECT_EQ(read.records[0].evaluations, 3600);
    // What finding cost sits with the found columns, its CPU time with the timing columns.
    EXPECT_NE(resultsLine(withTruth).find(",1,12,350,3600,0:0.5;"), std::string::npos) << resultsLine(withTruth);
    EXPECT_NE(resultsLine(withTruth).find(",0.00625,0.0123,0.0456"), std::string::npos) << resultsLine(withTruth);
}

// Results files written before the search counted its evaluations: a line
// of the stored batch of seeds 1-5, and a robust one with presence.
TEST(ResultsCsv, FilesWrittenBeforeTheCostsWereCountedReadAndWriteBackWithTheColumnsEmpty)
{
    const std::string before =
        "population,cross_rate,mutation_rate,seed,generations,goal_reached,stalled,fitness,x,y,centre_x,centre_y,"
        "scale,angle,centre_error_px,scale_error,angle_error,found,found_generation,best_fitness_steps,";
    // Written back, a line gains two empty fields before the steps, for found_evaluations and
    // evaluations, and one before cpu_s for found_cpu_s. The second case had an empty
    // found_generation already, hence four commas in a row after its found.
    const struct {
        const char *name;
        std::string header;
        std::string line;
        std::string written; // the same run under the header of today
    } cases[] = {
        {"exact", before + "cpu_s,wall_s",
         "20,0.8,0.01,1,30,0,0,0.95,395,49,411,65,1.5,8.4,2,0.27,-0.71,1,17,0:0.72;6:0.95,0.0091,0.037",
         "20,0.8,0.01,1,30,0,0,0.95,395,49,411,65,1.5,8.4,2,0.27,-0.71,1,17,,,0:0.72;6:0.95,,0.0091,0.037"},
        {"with presence", before + "present,confidence,cpu_s,wall_s",
         "50,0.8,0.01,3,4998,0,1,0.99,504,343,520,359,1.88,-9.2,0.4,0.001,-0.1,1,,0:0.6;9:0.98,1,0.989,1.16,1.17",
         "50,0.8,0.01,3,4998,0,1,0.99,504,343,520,359,1.88,-9.2,0.4,0.001,-0.1,1,,,,0:0.6;9:0.98,1,0.989,,1.16,1.17"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const ResultsReadResult read = parseResults(c.header + "\n" + c.line + "\n");
        ASSERT_EQ(read.error, "");
        ASSERT_EQ(read.records.size(), 1u);
        const RunRecord &record = read.records.front();
        EXPECT_TRUE(record.error && record.error->found);
        EXPECT_FALSE(record.foundCost.has_value()) << "not counted: unknown, not free";
        EXPECT_FALSE(record.evaluations.has_value());
        EXPECT_EQ(resultsLine(record), c.written);
        // The line written back has to be readable under today's header as well, so a found run
        // may leave both of its cost fields empty. Just one of them empty is refused, as the next
        // test shows.
        EXPECT_EQ(parseResults(std::string(resultsHeader(record.presence.has_value())) + "\n" + c.written).error, "");
    }
}

TEST(ResultsCsv, WhatFindingCostIsReadOnlyWholeAndForAFoundRun)
{
    RunRecord found;
    found.error = PlacementError{1.0, 0.01, 0.5, true};
    found.foundCost = RunCost{350, 0.25};
    found.evaluations = 3600;
    found.bestFitnessSteps = {{0, 0.5}};
    const std::string good = resultsLine(found);
    // Swaps the first occurrence of one piece of the good line for another. The piece must occur:
    // replace throws std::out_of_range when find returns npos.
    auto with = [&](const std::string &from, const std::string &to) {
        std::string line = good;
        line.replace(line.find(from), from.size(), to);
        return std::string(ResultsHeader) + "\n" + line + "\n";
    };
    // In turn: a cost for a run not found, a cost without its evaluations, one without its CPU
    // time, a count that is not whole, and a negative total.
    const struct {
        std::string text;
        std::string error;
    } cases[] = {
        {with(",1,,350,3600,", ",0,,350,3600,"), "line 2: found_evaluations or found_cpu_s without found"},
        {with(",1,,350,3600,", ",1,,,3600,"), "line 2: bad found_evaluations or found_cpu_s"},
        {with(",0.25,", ",,"), "line 2: bad found_evaluations or found_cpu_s"},
        {with(",1,,350,3600,", ",1,,35.5,3600,"), "line 2: bad found_evaluations or found_cpu_s"},
        {with(",1,,350,3600,", ",1,,350,-1,"), "line 2: bad evaluations"},
    };
    // Replacing the piece by itself leaves the good line. That it reads without error shows that
    // the refusals below come from the edits alone.
    EXPECT_EQ(parseResults(with(",1,,350,", ",1,,350,")).error, "");
    for (const auto &c : cases)
        EXPECT_EQ(parseResults(c.text).error, c.error) << c.text;
}

TEST(ResultsCsv, PresenceColumnsAndAnAbsentTruthReadBackAsWritten)
{
    RunRecord present;
    present.seed = 4;
    present.placement = {393, 49, 409, 65, 1.2588, 9.12};
    present.fitness = 0.9975;
    present.bestFitnessSteps = {{0, 0.5}, {80, 0.9975}};
    present.presence = RunPresence{true, 0.9731};
    // The template is not there, and the run said so: found, with no errors to give.
    RunRecord saidAbsent = present;
    saidAbsent.seed = 5;
    saidAbsent.presence = RunPresence{false, 0.0412};
    saidAbsent.truthAbsent = true;
    // The errors are left at their defaults and only found is set. The line must leave the three
    // error fields empty, since there is no placement to measure from.
    saidAbsent.error = PlacementError{};
    saidAbsent.error->found = true;
    // Found by saying so when it ended: it spent its whole cost to find.
    saidAbsent.foundCost = RunCost{5000, 0.5};
    saidAbsent.evaluations = 5000;
    // A record without presence in a file with the columns leaves them empty.
    RunRecord unjudged = present;
    unjudged.seed = 6;
    unjudged.presence.reset();

    std::string text = std::string(ResultsHeaderWithPresence) + "\n";
    for (const RunRecord *record : {&present, &saidAbsent, &unjudged})
        text += resultsLine(*record, true) + "\n";
    EXPECT_NE(resultsLine(saidAbsent, true).find(",,,1,,5000,5000,0:0.5;80:0.9975,0,0.0412,0.5,"), std::string::npos)
        << resultsLine(saidAbsent, true);
    const ResultsReadResult read = parseResults(text);
    ASSERT_EQ(read.error, "");
    ASSERT_EQ(read.records.size(), 3u);
    for (std::size_t i = 0; i < read.records.size(); ++i)
        EXPECT_EQ(resultsLine(read.records[i], true), lines(text)[i + 1]);
    EXPECT_TRUE(read.records[1].truthAbsent);
    EXPECT_TRUE(read.records[1].error->found);
    EXPECT_EQ(read.records[1].foundCost->evaluations, 5000);
    EXPECT_FALSE(read.records[2].presence.has_value());

    // Presence columns under the plain header are two fields too many.
    EXPECT_EQ(parseResults(std::string(ResultsHeader) + "\n" + resultsLine(present, true) + "\n").error,
              "line 2: expected 25 fields, found 27");
    std::string badConfidence = resultsLine(present, true);
    // 8 is the length of \",0.9731,\", commas included. The commas tie the match to one whole
    // field; 1.5 is refused because a confidence cannot exceed 1.
    badConfidence.replace(badConfidence.find(",0.9731,"), 8, ",1.5,");
    EXPECT_EQ(parseResults(std::string(ResultsHeaderWithPresence) + "\n" + badConfidence + "\n").error,
              "line 2: bad present or confidence");
}

TEST(ResultsCsv, EachOptionGivenHasAColumnAfterTheRatesAndReadsBack)
{
    RunRecord swept;
    // The options are set out of column order, so the header below shows that the layout and not
    // the order of assignment decides. One option before the seed has no value in the second run,
    // yet keeps its column because the first run has it.
    swept.setting.value(SweptOption::Restarts) = 4;
    swept.setting.value(SweptOption::StopFitness) = 0.1 + 0.2;
    swept.setting.value(SweptOption::AngleRange) = SweptValue(-180, 180);
    swept.setting.value(SweptOption::ScaleRange) = SweptValue(0.25, 1.0 / 3.0);
    swept.seed = 3;
    swept.bestFitnessSteps = {{0, 0.5}};
    // Merged with a file whose runs were not given --restarts: its column is empty.
    RunRecord notGiven = swept;
    notGiven.seed = 4;
    notGiven.setting.value(SweptOption::Restarts).reset();

    const ResultsLayout layout = resultsLayoutOf({swept, notGiven});
    const std::string header = resultsHeader(layout);
    EXPECT_EQ(header.substr(0, header.find(",seed,")),
              "population,cross_rate,mutation_rate,stop_fitness,restarts,scale_range,angle_range");
    const std::string plain = ResultsHeader;
    EXPECT_EQ(header.substr(header.find(",seed,")), plain.substr(plain.find(",seed,")));
    // A range is one field, its ends apart by "..".
    EXPECT_EQ(resultsLine(swept, layout).rfind("50,0.8,0.01,0.30000000000000004,4,0.25..0.3333333333333333,-180..180,3,", 0),
              0u);
    EXPECT_EQ(
        resultsLine(notGiven, layout).rfind("50,0.8,0.01,0.30000000000000004,,0.25..0.3333333333333333,-180..180,4,", 0),
        0u);

    // The reader has to tell an empty restarts field from a value: the second setting must equal
    // one in which the option was not given, not one with restarts 0.
    const ResultsReadResult read =
        parseResults(header + "\n" + resultsLine(swept, layout) + "\n" + resultsLine(notGiven, layout) + "\n");
    ASSERT_EQ(read.error, "");
    ASSERT_EQ(read.records.size(), 2u);
    EXPECT_EQ(read.records[0].setting, swept.setting);
    EXPECT_EQ(read.records[1].setting, notGiven.setting);
    EXPECT_EQ(resultsLine(read.records[0], layout), resultsLine(swept, layout));

    // A range out of its bounds, backwards or half given is refused as any bad value is.
    const std::string line = resultsLine(swept, layout);
    // In turn: below -180, ends swapped, a single number, no upper end, and the wrong separator.
    // The 9 below is the length of \"-180..180\".
    for (const std::string bad : {"-190..180", "180..-180", "-180", "-180..", "-180;180"}) {
        std::string badLine = line;
        badLine.replace(badLine.find("-180..180"), 9, bad);
        EXPECT_EQ(parseResults(header + "\n" + badLine + "\n").error, "line 2: bad angle_range") << bad;
    }
}

TEST(ResultsCsv, HeadersOfEarlierFilesAreStillRead)
{
    // As batches wrote them before any option but the population and the rates had a column.
    const std::string plain = "population,cross_rate,mutation_rate,seed,generations,goal_reached,stalled,fitness,x,y,"
                              "centre_x,centre_y,scale,angle,centre_error_px,scale_error,angle_error,found,"
                              "found_generation,best_fitness_steps,cpu_s,wall_s";
    const std::string withPresence = "population,cross_rate,mutation_rate,seed,generations,goal_reached,stalled,"
                                     "fitness,x,y,centre_x,centre_y,scale,angle,centre_error_px,scale_error,"
                                     "angle_error,found,found_generation,best_fitness_steps,present,confidence,"
                                     "cpu_s,wall_s";
    // The line stops after the steps, so the same run fits both headers: two timing fields
    // complete it for the plain one, presence, confidence and timing for the other.
    const std::string line = "20,0.8,0.01,1,30,0,0,0.95,395,49,411,65,1.5,8.4,2,0.26,-0.7,0,,0:0.7;3:0.8";
    const ResultsReadResult old = parseResults(plain + "\n" + line + ",0.1,0.2\n");
    ASSERT_EQ(old.error, "");
    ASSERT_EQ(old.records.size(), 1u);
    EXPECT_EQ(old.records[0].setting, (RunSetting{20, 0.8, 0.01}));
    EXPECT_EQ(old.records[0].placement.centreX, 411.0);
    const ResultsReadResult judged = parseResults(withPresence + "\n" + line + ",1,0.97,0.1,0.2\n");
    ASSERT_EQ(judged.error, "");
    ASSERT_TRUE(judged.records[0].presence.has_value());
    EXPECT_EQ(judged.records[0].presence->confidence, 0.97);
}

// Today's plain header with `columns` after mutation_rate.
std::string withColumns(const std::string &columns)
{
    // The search matches the comma before seed, and adding 1 puts the new names after that comma.
    // Looking for the bare word could match inside another column's name.
    std::string header = ResultsHeader;
    return header.insert(header.find(",seed,") + 1, columns + ",");
}

// A line with `values` after its mutation rate.
std::string withValues(const std::string &values, std::string line)
{
    // Steps over three commas, those after the population and the two rates, to the start of the
    // seed. With \"x\", a line starting 50,0.8,0.01,3 becomes 50,0.8,0.01,x,3. The line is taken
    // by value, so the caller's stays as it was.
    std::size_t at = 0;
    for (int i = 0; i < 3; ++i)
        at = line.find(',', at) + 1;
    return line.insert(at, values + ",");
}

TEST(ResultsCsv, DamagedFilesNameTheirFirstBadLine)
{
    RunRecord record;
    record.bestFitnessSteps = {{0, 0.5}};
    const std::string good = resultsLine(record);
    const struct {
        std::string text;
        std::string error;
    } cases[] = {
        {"", "line 1: not a results file (the header differs)"},
        {"generation,best_fitness\n", "line 1: not a results file (the header differs)"},
        {std::string(ResultsHeader) + "\n" + good + "\n1,2\n", "line 3: expected 25 fields, found 2"},
        {std::string(ResultsHeader) + "\n" + good.substr(good.find(',')) + "\n", "line 2: bad population"},
        {std::string(ResultsHeader) + "\n" + good.substr(0, good.find(",0:")) + ",0:0.5;0:0.6,,0,0\n",
         "line 2: bad best_fitness_steps"},
        // The swept options' columns: known names in their order only, values within their bounds.
        {withColumns("restarts") + "\n" + withValues("x", good) + "\n", "line 2: bad restarts"},
        {withColumns("restarts") + "\n" + withValues("1001", good) + "\n", "line 2: bad restarts"},
        {withColumns("restarts") + "\n" + withValues("2.5", good) + "\n", "line 2: bad restarts"},
        {withColumns("stop_fitness") + "\n" + withValues("1.5", good) + "\n", "line 2: bad stop_fitness"},
        {withColumns("restarts") + "\n" + good + "\n", "line 2: expected 26 fields, found 25"},
        {withColumns("bits,restarts") + "\n", "line 1: not a results file (the header differs)"},
        {withColumns("restarts,restarts") + "\n", "line 1: not a results file (the header differs)"},
        {withColumns("pyramid") + "\n", "line 1: not a results file (the header differs)"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(parseResults(c.text).error, c.error) << c.text;
}

} // namespace
