// Stored runs judged again against another tolerance or truth, from what a
// results file holds: the placements, the errors and the presence.
#include "JudgeAgain.h"
#include "KnownErrorsResults.h"
#include "ResultsCsv.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Parses the text anew at each call, because judgeAgain rewrites the records it is given and one
// case must not see the judgement of the last. A failed read is reported with EXPECT, as ASSERT
// cannot be used in a function that returns a value.
std::vector<RunRecord> knownErrors()
{
    const ResultsReadResult read = parseResults(KnownErrorsResults);
    EXPECT_EQ(read.error, "");
    return read.records;
}

// Keeps the order of the records, so expected lists are in file order. A record without an error
// was not judged and counts as not found.
std::vector<std::uint32_t> foundSeeds(const std::vector<RunRecord> &records)
{
    std::vector<std::uint32_t> seeds;
    for (const RunRecord &record : records)
        if (record.error && record.error->found)
            seeds.push_back(record.seed);
    return seeds;
}

// The judgement holds a truth, whether the template is absent, and a tolerance; an empty optional
// leaves that part as stored.
struct JudgementCase {
    const char *name;
    Judgement judgement;
    std::vector<std::uint32_t> found;
};

// The centre stays zero: the errors of 0 to 4 pixels expected below can only come from x and y,
// not from a distance to (0, 0).
Placement truthAt(double x, double y, double scale, double angle)
{
    return {x, y, 0.0, 0.0, scale, angle};
}

TEST(JudgeAgain, FoundFollowsTheStoredPlacementsUnderAnotherToleranceOrTruth)
{
    // The stored angles are all 5 degrees, 0.5 off the truth of 4.5, so a tolerance of 0.4 finds
    // none. Seed 4 has scale 1.26, 0.06 off 1.2: it needs the scale tolerance of 0.1.
    const JudgementCase cases[] = {
        {"the batch's own judgement", {std::nullopt, false, Tolerance{3, 0.05, 1.5}}, {1, 2}},
        {"wider at the centre", {std::nullopt, false, Tolerance{5, 0.05, 1.5}}, {1, 2, 3}},
        {"narrower at the centre, wider in scale", {std::nullopt, false, Tolerance{2, 0.1, 1.5}}, {1, 4}},
        {"narrower in angle", {std::nullopt, false, Tolerance{5, 0.1, 0.4}}, {}},
        // The same truth recomputed gives the stored judgement.
        {"the same truth", {truthAt(100, 50, 1.2, 4.5), false, std::nullopt}, {1, 2}},
        // 4 px to the right: the runs are 3, 1.5, 0 and 4 px off.
        {"another truth", {truthAt(104, 50, 1.2, 4.5), false, std::nullopt}, {1, 2, 3}},
        {"another truth and tolerance", {truthAt(104, 50, 1.2, 4.5), false, Tolerance{2, 0.05, 1.5}}, {2, 3}},
        // Signed like --truth: 364.5 degrees is 4.5.
        {"an angle past a turn", {truthAt(100, 50, 1.2, 364.5), false, std::nullopt}, {1, 2}},
    };
    for (const JudgementCase &c : cases) {
        std::vector<RunRecord> records = knownErrors();
        ASSERT_EQ(judgeAgain(records, c.judgement), "") << c.name;
        EXPECT_EQ(foundSeeds(records), c.found) << c.name;
        for (const RunRecord &record : records)
            EXPECT_FALSE(record.foundGeneration.has_value()) << c.name << ": no file says when a run was found";
    }

    // The found flags could agree by chance, so the errors themselves are checked too: 5 - 4 = 1
    // degree for each run, and 1.26 - 1.25 = 0.01 in scale for seed 4.
    std::vector<RunRecord> moved = knownErrors();
    ASSERT_EQ(judgeAgain(moved, {truthAt(104, 50, 1.25, 4), false, std::nullopt}), "");
    const double centres[] = {3, 1.5, 0, 4};
    for (std::size_t i = 0; i < moved.size(); ++i) {
        EXPECT_DOUBLE_EQ(moved[i].error->centrePixels, centres[i]) << i;
        EXPECT_DOUBLE_EQ(moved[i].error->angleDegrees, 1.0) << i;
    }
    EXPECT_NEAR(moved[3].error->scale, 0.01, 1e-12);
}

TEST(JudgeAgain, AgainstAnAbsentTemplateARunIsFoundWhenItSaidAbsent)
{
    std::vector<RunRecord> records = knownErrors();
    records[0].presence = RunPresence{true, 0.9};
    records[1].presence = RunPresence{false, 0.2};
    records[2].presence = RunPresence{false, 0.4};
    records[3].presence = RunPresence{true, 0.6};
    ASSERT_EQ(judgeAgain(records, {std::nullopt, true, std::nullopt}), "");
    EXPECT_EQ(foundSeeds(records), (std::vector<std::uint32_t>{2, 3}));
    // Written and read back as a batch with --truth absent writes it.
    const ResultsLayout layout = resultsLayoutOf(records);
    std::string text = resultsHeader(layout) + "\n";
    for (const RunRecord &record : records)
        text += resultsLine(record, layout) + "\n";
    // The results columns have none for an absent truth, so the reader has to conclude it from the
    // fields of a run that was found without errors.
    const ResultsReadResult read = parseResults(text);
    ASSERT_EQ(read.error, "");
    EXPECT_TRUE(read.records[1].truthAbsent);
    EXPECT_EQ(foundSeeds(read.records), (std::vector<std::uint32_t>{2, 3}));
}

TEST(JudgeAgain, AJudgementTheStoredRunsCannotTakeIsRefusedAndChangesNothing)
{
    std::vector<RunRecord> records = knownErrors();
    EXPECT_EQ(judgeAgain(records, {std::nullopt, true, std::nullopt}),
              "--truth absent: the run of seed 1 did not judge presence (only the correlation does)");
    for (RunRecord &record : records)
        record.error.reset();
    // Copied after the errors are dropped, so the comparison below is with exactly what the
    // refused call received.
    const std::vector<RunRecord> before = records;
    EXPECT_EQ(judgeAgain(records, {std::nullopt, false, Tolerance{}}),
              "--tolerance: no run was judged against a known placement; give --truth X,Y,SCALE,ANGLE");
    for (std::size_t i = 0; i < records.size(); ++i)
        EXPECT_EQ(resultsLine(records[i]), resultsLine(before[i]));
}

} // namespace
