// Footprints of placed templates, their overlap, and the suppression of
// placements that overlap a better one: one instance must not count twice,
// and copies side by side must not swallow each other.
#include "Footprint.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace {

constexpr int Side = 20;

struct OverlapCase {
    const char *name;
    ContinuousPlacement a;
    ContinuousPlacement b;
    double overlap;
};

void PrintTo(const OverlapCase &c, std::ostream *out)
{
    *out << c.name;
}

class FootprintOverlapTest : public testing::TestWithParam<OverlapCase> {};

TEST_P(FootprintOverlapTest, IsTheSharedAreaOverTheAreaEitherCovers)
{
    const OverlapCase &c = GetParam();
    EXPECT_NEAR(FootprintOverlap(c.a, c.b, Side, Side), c.overlap, 1e-9);
    EXPECT_NEAR(FootprintOverlap(c.b, c.a, Side, Side), c.overlap, 1e-9) << "either way round";
}

INSTANTIATE_TEST_SUITE_P(
    Footprints, FootprintOverlapTest,
    testing::Values(OverlapCase{"Same", {10, 10, 1.5, 7}, {10, 10, 1.5, 7}, 1.0},
                    OverlapCase{"HalfAcross", {0, 0, 1, 0}, {10, 0, 1, 0}, 1.0 / 3.0},
                    OverlapCase{"TouchingAlongAnEdge", {0, 0, 1, 0}, {20, 0, 1, 0}, 0.0},
                    OverlapCase{"TouchingAtACorner", {0, 0, 1, 0}, {20, 20, 1, 0}, 0.0},
                    OverlapCase{"Apart", {0, 0, 1, 0}, {100, 50, 1, 0}, 0.0},
                    // Scaled about the same centre: the smaller lies inside the twice as wide one.
                    OverlapCase{"InsideAScaledCopy", {0, 0, 1, 0}, {0, 0, 2, 0}, 0.25},
                    // A square turned by 90 degrees about its centre covers itself.
                    OverlapCase{"TurnedAQuarter", {0, 0, 1, 0}, {0, 0, 1, 90}, 1.0}),
    [](const testing::TestParamInfo<OverlapCase> &info) { return info.param.name; });

TEST(Footprint, CornersTurnClockwiseOnTheScreenAboutTheCentre)
{
    const auto corners = FootprintOf({5, 7, 2, 90}, Side, Side);
    // The top-left corner, 10 px left and above the centre at (15, 17), lands
    // twice as far to its upper right.
    EXPECT_NEAR(corners[0].x, 35, 1e-9);
    EXPECT_NEAR(corners[0].y, -3, 1e-9);
}

struct SuppressionCase {
    const char *name;
    std::vector<ContinuousPlacement> bestFirst;
    int count;
    std::vector<std::size_t> instances;
    std::vector<std::size_t> elsewhere;
    std::size_t mostDistinct = std::numeric_limits<std::size_t>::max();
};

void PrintTo(const SuppressionCase &c, std::ostream *out)
{
    *out << c.name;
}

class SuppressOverlappingTest : public testing::TestWithParam<SuppressionCase> {};

TEST_P(SuppressOverlappingTest, KeepsTheBestOfEachFootprint)
{
    const SuppressionCase &c = GetParam();
    const DistinctPlacements distinct = SuppressOverlapping(c.bestFirst, c.count, Side, Side, c.mostDistinct);
    EXPECT_EQ(distinct.instances, c.instances);
    EXPECT_EQ(distinct.elsewhere, c.elsewhere);
}

INSTANTIATE_TEST_SUITE_P(
    Peaks, SuppressOverlappingTest,
    testing::Values(
        // A peak a pixel off the best is the same instance, whatever is asked.
        SuppressionCase{"OverlappingIsOneInstance", {{0, 0, 1, 0}, {1, 1, 1, 2}, {60, 0, 1, 0}}, 2, {0, 2}, {}},
        SuppressionCase{"TouchingAreTwo", {{0, 0, 1, 0}, {20, 0, 1, 0}}, 2, {0, 1}, {}},
        // Sharing 0.18 of their joint area: below the threshold, two.
        SuppressionCase{"JustBelowTheThresholdAreTwo", {{0, 0, 1, 0}, {14, 0, 1, 0}}, 2, {0, 1}, {}},
        SuppressionCase{"JustAboveTheThresholdAreOne", {{0, 0, 1, 0}, {13, 0, 1, 0}}, 2, {0}, {}},
        // Beyond the count, distinct peaks go elsewhere, suppressed among themselves too.
        SuppressionCase{"TheRestGoElsewhere",
                        {{0, 0, 1, 0}, {50, 0, 1, 0}, {51, 0, 1, 0}, {100, 0, 1, 0}, {101, 0, 1, 0}},
                        1,
                        {0},
                        {1, 3}},
        // Asked for at most two distinct placements, it stops at the second.
        SuppressionCase{"StopsAtTheMostDistinct",
                        {{0, 0, 1, 0}, {50, 0, 1, 0}, {51, 0, 1, 0}, {100, 0, 1, 0}},
                        1,
                        {0},
                        {1},
                        2},
        SuppressionCase{"NoPlacements", {}, 3, {}, {}}),
    [](const testing::TestParamInfo<SuppressionCase> &info) { return info.param.name; });

} // namespace
