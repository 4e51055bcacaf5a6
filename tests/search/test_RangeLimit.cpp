#include "RangeLimit.h"

#include <gtest/gtest.h>

// An answer on an end of the range searched is noted, one inside it or on
// the full circle's seam is not; the note names the end and suggests widening.
TEST(RangeLimit, NotesAnAnswerOnAnEndOfTheRangeOnly)
{
    struct Case {
        const char *name;
        ContinuousPlacement placement;
        PoseRange poses;
        RangeLimits expected;
    };
    const PoseRange standard{};
    const PoseRange wholeCircle{0.5, 3.0, -180.0, 180.0};
    const Case cases[] = {
        {"inside", {10, 10, 1.5, 3.0}, standard, {}},
        {"largest scale", {10, 10, 2.0, 3.0}, standard, {false, true, false, false}},
        {"just inside the largest scale", {10, 10, 1.99, 3.0}, standard, {}},
        {"smallest scale", {10, 10, 1.0, 3.0}, standard, {true, false, false, false}},
        {"last angle", {10, 10, 1.5, 15.0}, standard, {false, false, false, true}},
        {"first angle", {10, 10, 1.5, -15.0}, standard, {false, false, true, false}},
        {"first angle, normalised past the seam", {10, 10, 1.5, 170.0}, {1.0, 2.0, -190.0, 0.0},
         {false, false, true, false}},
        {"a corner of the range", {10, 10, 2.0, -15.0}, standard, {false, true, true, false}},
        {"the whole circle's seam", {10, 10, 1.5, 180.0}, wholeCircle, {}},
        {"the whole circle's largest scale", {10, 10, 3.0, 180.0}, wholeCircle, {false, true, false, false}},
    };
    for (const Case &c : cases) {
        const RangeLimits limits = rangeLimitsOf(c.placement, c.poses);
        EXPECT_EQ(limits.lowestScale, c.expected.lowestScale) << c.name;
        EXPECT_EQ(limits.highestScale, c.expected.highestScale) << c.name;
        EXPECT_EQ(limits.lowestAngle, c.expected.lowestAngle) << c.name;
        EXPECT_EQ(limits.highestAngle, c.expected.highestAngle) << c.name;
        EXPECT_EQ(rangeLimitNote(c.placement, c.poses).empty(), !c.expected.any()) << c.name;
    }
}

TEST(RangeLimit, TheNoteNamesEachEndAndSuggestsWidening)
{
    EXPECT_EQ(rangeLimitNote({10, 10, 2.0, -15.0}, PoseRange{}),
              "the answer sits on the end of the range searched (scale 2 of 1 to 2; angle -15 of -15 to 15 degrees): "
              "the template may lie beyond it; widen the range to look there");
    EXPECT_EQ(rangeLimitNote({10, 10, 0.5, 40.0}, PoseRange{0.5, 3.0, -180.0, 180.0}),
              "the answer sits on the end of the range searched (scale 0.5 of 0.5 to 3): the template may lie beyond "
              "it; widen the range to look there");
}
