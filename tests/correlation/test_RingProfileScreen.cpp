#include "RingProfileScreen.h"
#include "PlacedPattern.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cmath>

namespace {

double angleApart(double a, double b)
{
    return std::abs(std::remainder(a - b, 360.0));
}

// The centre a placement puts a width x height template's centre on.
double centreDistance(const ContinuousPlacement &a, const ContinuousPlacement &b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

} // namespace

// Without trying a single turn but the ones at its best spots, the screen
// puts a template turned far round near its truth, at the scales from 1 up
// on the level shrunk by 2 and below 1 at full resolution, square or not.
TEST(RingProfileScreen, FindsATemplateTurnedFarRoundBeforeAnyAngleIsSearched)
{
    struct Case {
        const char *name;
        int width;
        int height;
        ContinuousPlacement truth;
        int coarsestFactor;
        int level;
        PoseRange poses;
    };
    const Case cases[] = {
        {"large, on the shrunk level", 32, 32, {81.6, 49.3, 2.4, 110.0}, 2, 1, {1.0, 3.0, -180.0, 180.0}},
        {"small, at full resolution", 32, 32, {83.2, 51.7, 0.6, -135.0}, 1, 0, {0.5, 1.0, -180.0, 180.0}},
        {"wider than high", 40, 28, {60.2, 40.5, 1.7, 150.0}, 2, 1, {1.0, 3.0, -180.0, 180.0}},
    };
    const QImage picture = averagedPicture(200, 150, noisePattern);
    for (const Case &c : cases) {
        const QImage templ = averagedTemplate(c.width, c.height, c.truth, noisePattern);
        CorrelationPyramid pyramid(picture, templ, c.coarsestFactor, false, c.poses.scaleMin);
        const RingScreen screen = ScreenByRingProfiles(pyramid, c.level, c.poses, 4);
        ASSERT_FALSE(screen.placements.empty()) << c.name;
        const ContinuousPlacement &best = screen.placements.front().placement;
        EXPECT_LT(centreDistance(best, c.truth), 2.0 * pyramid.factor(c.level)) << c.name;
        EXPECT_NEAR(best.scale, c.truth.scale, 0.08 * c.truth.scale) << c.name;
        EXPECT_LT(angleApart(best.angleDeg, c.truth.angleDeg), 8.0) << c.name;
        EXPECT_GT(screen.evaluations, 0) << c.name;
    }
}

// A large template's rings, sized for the smallest scale of 1 to 3, are
// three times too few at 2.25: on a photograph they put a JPEG template's
// truth nowhere among the best spots. Screened in parts of the scales, each
// with rings of its own, the truth comes first.
TEST(RingProfileScreen, KeepsEnoughRingsForTheLargeScalesOfAWideRange)
{
    const QImage picture(GAMATCH_BENCHMARK_DIR "/pictures/hubble.png");
    const QImage templ(GAMATCH_TEST_DATA_DIR "/hubble_jpeg_at_2.25_turned_6.png");
    ASSERT_FALSE(picture.isNull() || templ.isNull());
    const ContinuousPlacement truth{682.2899, 334.2268, 2.25222, 5.7630};
    const PoseRange poses{1.0, 3.0, -180.0, 180.0};
    CorrelationPyramid pyramid(picture, templ, 4, true, 0.5);
    const RingScreen screen = ScreenByRingProfiles(pyramid, 2, poses, 32);
    ASSERT_FALSE(screen.placements.empty());
    const ContinuousPlacement &best = screen.placements.front().placement;
    EXPECT_LT(centreDistance(best, truth), 2.0 * pyramid.factor(2));
    EXPECT_NEAR(best.scale, truth.scale, 0.08 * truth.scale);
    EXPECT_LT(angleApart(best.angleDeg, truth.angleDeg), 8.0);
}

// Over a narrower range only its own angles are tried, and as many fewer.
TEST(RingProfileScreen, TriesOnlyTheAnglesOfTheRange)
{
    const ContinuousPlacement truth{81.6, 49.3, 2.4, 110.0};
    const QImage picture = averagedPicture(200, 150, noisePattern);
    CorrelationPyramid pyramid(picture, averagedTemplate(32, 32, truth, noisePattern), 2);
    const PoseRange poses{1.0, 3.0, 100.0, 120.0};
    RingScreenOptions options;
    options.spots = 16;
    const RingScreen screen = ScreenByRingProfiles(pyramid, 1, poses, 16, options);
    ASSERT_EQ(screen.placements.size(), 16u);
    for (const ScreenedPlacement &screened : screen.placements) {
        EXPECT_GE(screened.placement.angleDeg, poses.angleMinDeg);
        EXPECT_LE(screened.placement.angleDeg, poses.angleMaxDeg);
    }
    // 72 angles a turn: 4 over 20 degrees, at one or two scales of each spot.
    EXPECT_GE(screen.evaluations, 16 * 4);
    EXPECT_LE(screen.evaluations, 16 * 4 * 2);
    EXPECT_LT(angleApart(screen.placements.front().placement.angleDeg, truth.angleDeg), 8.0);
}

// A flat template matches every profile equally badly: the screen still
// answers, with no number gone wrong.
TEST(RingProfileScreen, AFlatTemplateLeavesEveryScoreANumber)
{
    const QImage picture = averagedPicture(120, 90, noisePattern);
    QImage flat(32, 32, QImage::Format_ARGB32);
    flat.fill(qRgb(90, 90, 90));
    CorrelationPyramid pyramid(picture, flat, 2);
    const RingScreen screen = ScreenByRingProfiles(pyramid, 1, {1.0, 3.0, -180.0, 180.0}, 4);
    ASSERT_FALSE(screen.placements.empty());
    for (const ScreenedPlacement &screened : screen.placements) {
        EXPECT_TRUE(std::isfinite(screened.correlation));
        EXPECT_TRUE(std::isfinite(screened.placement.x) && std::isfinite(screened.placement.y));
        EXPECT_TRUE(std::isfinite(screened.placement.scale));
    }
}
