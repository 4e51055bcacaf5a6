// When an answer sits at an end of the poses searched, and what wider range
// the note suggests.
#include "RangeLimits.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Ends = std::vector<RangeEnd>;

SearchConfiguration robustWith(const PoseRange &poses)
{
    SearchConfiguration configuration = RobustSearch(640, 480);
    configuration.poses = poses;
    return configuration;
}

SearchAnswer answerAt(double scale, double angleDeg)
{
    SearchAnswer answer;
    answer.placement = {10.0, 20.0, scale, angleDeg};
    answer.measure = FitnessMeasure::Correlation;
    return answer;
}

TEST(RangeLimits, ToleranceIsTheSearchsFinestStep)
{
    // Over the standard range the 12-bit genome's scale step is the coarser,
    // the refinement's last angle step (1 degree halved 7 times); over
    // every turn and the widest scales the genome's both.
    const RangeEndTolerance standard = rangeEndTolerance(robustWith(SearchedPoses));
    EXPECT_DOUBLE_EQ(standard.scale, 1.0 / 4095);
    EXPECT_DOUBLE_EQ(standard.angleDeg, 1.0 / 128);
    const RangeEndTolerance wide = rangeEndTolerance(robustWith({0.25, 4.0, -180.0, 180.0}));
    EXPECT_DOUBLE_EQ(wide.scale, 3.75 / 4095);
    EXPECT_DOUBLE_EQ(wide.angleDeg, 360.0 / 4095);
}

TEST(RangeLimits, AnswersAtAnEndAndNearIt)
{
    struct Case {
        const char *name;
        PoseRange poses;
        double scale;
        double angleDeg;
        Ends ends;
    };
    const double step = 1.0 / 128; // the angle's tolerance over the standard range
    const double scaleStep = 1.0 / 4095;
    const Case cases[] = {
        {"inside", SearchedPoses, 1.5, 3.0, {}},
        {"at the angle's upper end", SearchedPoses, 1.5, 15.0, {RangeEnd::AngleMax}},
        {"at the angle's lower end", SearchedPoses, 1.5, -15.0, {RangeEnd::AngleMin}},
        {"a last step inside the angle's end", SearchedPoses, 1.5, 15.0 - step, {RangeEnd::AngleMax}},
        {"just inside a last step", SearchedPoses, 1.5, 15.0 - 1.5 * step, {}},
        {"at the scale's upper end", SearchedPoses, 2.0, 0.0, {RangeEnd::ScaleMax}},
        {"at the scale's lower end", SearchedPoses, 1.0, 0.0, {RangeEnd::ScaleMin}},
        {"a last step inside the scale's end", SearchedPoses, 2.0 - scaleStep, 0.0, {RangeEnd::ScaleMax}},
        {"just inside the scale's", SearchedPoses, 2.0 - 1.5 * scaleStep, 0.0, {}},
        {"at two ends", SearchedPoses, 1.0, 15.0, {RangeEnd::ScaleMin, RangeEnd::AngleMax}},
        {"the whole circle never", {1.0, 2.0, -180.0, 180.0}, 1.5, 180.0, {}},
        {"the whole circle never, at -180", {1.0, 2.0, -180.0, 180.0}, 1.5, -179.99, {}},
        {"180 on a range short of the circle", {1.0, 2.0, 0.0, 180.0}, 1.5, 180.0, {RangeEnd::AngleMax}},
        {"-180 shown as 180 is the lower end", {1.0, 2.0, -180.0, 170.0}, 1.5, 180.0, {RangeEnd::AngleMin}},
        {"the widest scales have nothing wider", {0.25, 4.0, -15.0, 15.0}, 4.0, 0.0, {}},
        {"nor the smallest", {0.25, 4.0, -15.0, 15.0}, 0.25, 0.0, {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(rangeEndsReached(answerAt(c.scale, c.angleDeg), robustWith(c.poses)), c.ends) << c.name;
}

TEST(RangeLimits, TheExactSearchsFixedRangeHasNoNote)
{
    // Its answers sit on 1, 2 and +-15 as any other, but no option widens
    // its range: there is nothing to suggest.
    SearchAnswer answer = answerAt(2.0, 15.0);
    answer.measure = FitnessMeasure::AbsoluteDifference;
    EXPECT_TRUE(rangeEndsReached(answer, ExactSearch).empty());
}

TEST(RangeLimits, NoteSuggestsAWiderRange)
{
    struct Case {
        const char *name;
        PoseRange poses;
        Ends ends;
        const char *note;
    };
    const Case cases[] = {
        {"a range about 0 stays about 0", SearchedPoses, {RangeEnd::AngleMax},
         "the angle lies at the range's end, +15 degrees: try --angle-range -30,30"},
        {"another moves out at its end", {1.0, 2.0, 0.0, 30.0}, {RangeEnd::AngleMax},
         "the angle lies at the range's end, +30 degrees: try --angle-range 0,60"},
        {"and at its other", {1.0, 2.0, 10.0, 30.0}, {RangeEnd::AngleMin},
         "the angle lies at the range's end, +10 degrees: try --angle-range -10,30"},
        {"past -180..180 is every turn", {1.0, 2.0, -100.0, 100.0}, {RangeEnd::AngleMin},
         "the angle lies at the range's end, -100 degrees: try --angle-range -180,180"},
        {"the scale doubled", SearchedPoses, {RangeEnd::ScaleMax},
         "the scale lies at the range's end, 2: try --scale-range 1,4"},
        {"or halved", SearchedPoses, {RangeEnd::ScaleMin},
         "the scale lies at the range's end, 1: try --scale-range 0.5,2"},
        {"within the widest", {0.3, 3.0, -15.0, 15.0}, {RangeEnd::ScaleMin},
         "the scale lies at the range's end, 0.3: try --scale-range 0.25,3"},
        {"both", SearchedPoses, {RangeEnd::ScaleMin, RangeEnd::AngleMax},
         "the scale lies at the range's end, 1; the angle lies at the range's end, +15 degrees: "
         "try --scale-range 0.5,2 --angle-range -30,30"},
        {"none", SearchedPoses, {}, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(rangeLimitNote(c.ends, c.poses), c.note) << c.name;
}

} // namespace
