// Poses beyond the exact search's: refinement that turns on through +-180
// on the full circle, placements below scale 1 scored against the template
// shrunk to the picture's resolution, and the pyramid doing the same on its
// coarse levels, all with templates wider than high.
#include "CorrelationPyramid.h"
#include "PlacedPattern.h"
#include "InvariantFitness.h"
#include "LocalRefinement.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr int PictureWidth = 200;
constexpr int PictureHeight = 150;
constexpr PoseRange FullCircle{0.25, 2.0, -180.0, 180.0};

double angleApart(double a, double b)
{
    return std::abs(NormalisedAngle(a - b));
}

// The smooth pattern with stripes 2.5 picture pixels apart on it: detail
// that a template seen larger holds and a picture of whole pixels blurs.
double finelyStriped(double x, double y)
{
    return smoothPattern(x, y) + 10.0 * std::sin(2.0 * x + 1.5 * y);
}

struct TurnCase {
    const char *name;
    PoseRange poses;
    double startDeg;
    double truthDeg;
    // Where the refinement ends: the truth, or the nearest end of the range.
    double endsNearDeg;
};

TEST(RefinePlacementPoses, TurnsOnThroughTheHalfCircleOnlyOnTheFullCircle)
{
    constexpr PoseRange UpperHalf{1.0, 2.0, 0.0, 180.0};
    const TurnCase cases[] = {
        {"up through 180", FullCircle, 179.0, -178.0, -178.0},
        {"down through -180", FullCircle, -179.5, 177.5, 177.5},
        {"ending at 180", UpperHalf, 177.0, -178.0, 180.0},
        {"far up through 180", FullCircle, 172.0, -174.0, -174.0},
    };
    const QImage picture = grayImage(PictureWidth, PictureHeight, smoothPattern);
    for (const TurnCase &c : cases)
        for (const bool followRidges : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.name << (followRidges ? ", following ridges" : ""));
            const ContinuousPlacement truth{80.3, 60.7, 1.2, c.truthDeg};
            InvariantFitness fitness(picture, placedTemplate(36, 24, truth, smoothPattern));
            RefineOptions options;
            options.poses = c.poses;
            options.followRidges = followRidges;
            const RefineResult result =
                refinePlacement(fitness, {truth.x + 0.6, truth.y - 0.4, truth.scale, c.startDeg}, options);
            EXPECT_LT(angleApart(result.placement.angleDeg, c.endsNearDeg), 0.3) << result.placement.angleDeg;
            EXPECT_GT(result.placement.angleDeg, -180.0);
            EXPECT_LE(result.placement.angleDeg, 180.0);
            EXPECT_GE(result.placement.angleDeg, c.poses.angleMinDeg);
        }
}

struct SmallScaleCase {
    ContinuousPlacement truth;
    int width;
    int height;
};

// Below scale 1 a template holds detail the picture blurred: scored against
// the template shrunk to the picture's pixels the truth correlates better
// than sampled whole, and a refinement from nearby finds the truth in the
// whole template's terms.
TEST(SmallScales, AreScoredAgainstTheTemplateShrunkToThePicturesPixels)
{
    const SmallScaleCase cases[] = {
        {{70.4, 55.2, 0.5, 150.0}, 64, 44},
        {{90.8, 48.3, 0.3, -40.0}, 80, 52},
        {{60.1, 40.6, 0.8, 10.0}, 44, 60},
        {{70.0, 50.0, 0.26, 90.0}, 96, 72},
    };
    const QImage striped = averagedPicture(PictureWidth, PictureHeight, finelyStriped);
    const QImage smooth = averagedPicture(PictureWidth, PictureHeight, smoothPattern);
    for (const SmallScaleCase &c : cases) {
        SCOPED_TRACE(testing::Message() << "scale " << c.truth.scale << ", " << c.width << " x " << c.height);
        const QImage stripedTemplate = averagedTemplate(c.width, c.height, c.truth, finelyStriped);
        InvariantFitness shrunk(striped, stripedTemplate, false, FullCircle.scaleMin);
        InvariantFitness whole(striped, stripedTemplate);
        const double atTruth = shrunk.correlation(c.truth);
        EXPECT_GT(atTruth, 0.985);
        EXPECT_GT(atTruth, whole.correlation(c.truth));

        // On the smooth picture nothing but the placement can be off.
        InvariantFitness fitness(smooth, averagedTemplate(c.width, c.height, c.truth, smoothPattern), false,
                                 FullCircle.scaleMin);
        RefineOptions options;
        options.poses = FullCircle;
        const ContinuousPlacement start{c.truth.x + 0.9, c.truth.y - 0.7, c.truth.scale * 1.03,
                                        c.truth.angleDeg + 1.5};
        const RefineResult result = refinePlacement(fitness, start, options);
        EXPECT_NEAR(result.placement.x, c.truth.x, 0.15);
        EXPECT_NEAR(result.placement.y, c.truth.y, 0.15);
        EXPECT_NEAR(result.placement.scale / c.truth.scale, 1.0, 0.005);
        EXPECT_LT(angleApart(result.placement.angleDeg, c.truth.angleDeg), 0.3);
    }
}

TEST(CoarsestFactor, CountsTheTemplateShrunkForTheSmallestScale)
{
    struct Case {
        int width;
        int height;
        double smallestScale;
        int factor;
    };
    const Case cases[] = {
        {48, 48, 1.0, 4}, {48, 48, 2.0, 4}, {48, 48, 0.5, 2},  {48, 48, 0.25, 1},
        {96, 64, 0.5, 2}, {96, 64, 0.3, 1}, {200, 100, 0.25, 2}, {100, 200, 0.6, 4},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CoarsestFactor(c.width, c.height, c.smallestScale), c.factor)
            << c.width << " x " << c.height << " from scale " << c.smallestScale;
}

// A coarse level scores a small scale on its own shrunk template, and the
// placements it hands down still put the template where full resolution
// does, across the half circle too.
TEST(PyramidPoses, RefinesASmallScaleDownThroughTheHalfCircle)
{
    const ContinuousPlacement truth{60.3, 45.8, 0.6, 178.0};
    const QImage picture = averagedPicture(PictureWidth, PictureHeight, finelyStriped);
    const QImage templ = averagedTemplate(96, 72, truth, finelyStriped);
    constexpr PoseRange Poses{0.5, 1.0, -180.0, 180.0};
    CorrelationPyramid pyramid(picture, templ, CoarsestFactor(96, 72, Poses.scaleMin), false, Poses.scaleMin);
    ASSERT_EQ(pyramid.levels(), 2);
    EXPECT_GT(pyramid.correlation(1, truth), 0.95);
    const RefineResult result =
        pyramid.refineDown({truth.x - 1.5, truth.y + 1.2, 0.62, -178.5}, pyramid.coarsest(), Poses);
    EXPECT_NEAR(result.placement.x, truth.x, 0.25);
    EXPECT_NEAR(result.placement.y, truth.y, 0.25);
    EXPECT_NEAR(result.placement.scale, truth.scale, 0.006);
    EXPECT_LT(angleApart(result.placement.angleDeg, truth.angleDeg), 0.5);
}

} // namespace

// Below scale 1 a template's best placements can lie on a ridge where a
// larger scale and a shift trade off: a search over 0.5..3 ended on this
// picture's ridge at scale 0.745 for a truth of 0.603. Steps along one
// coordinate at a time shorten before they get far along it; following the
// ridge climbs to the truth.
TEST(RefinePlacementPoses, FollowsARidgeWhereScaleAndShiftTradeOff)
{
    const QImage picture(GAMATCH_TEST_DATA_DIR "/astronaut_corner.png");
    const QImage templ(GAMATCH_TEST_DATA_DIR "/astronaut_at_0.6_turned_165.png");
    constexpr ContinuousPlacement Truth{38.7334, 20.7504, 0.60254, 164.9427};
    constexpr PoseRange Wide{0.5, 3.0, -180.0, 180.0};
    InvariantFitness fitness(picture, templ, false, Wide.scaleMin);
    const ContinuousPlacement onTheRidge{38.4271, 17.9915, 0.7451, 166.3145};
    RefineOptions options;
    options.poses = Wide;
    const RefineResult crept = refinePlacement(fitness, onTheRidge, options);
    EXPECT_GT(crept.placement.scale / Truth.scale, 1.05);
    options.followRidges = true;
    const RefineResult followed = refinePlacement(fitness, onTheRidge, options);
    EXPECT_NEAR(followed.placement.x, Truth.x, 0.15);
    EXPECT_NEAR(followed.placement.y, Truth.y, 0.15);
    EXPECT_NEAR(followed.placement.scale / Truth.scale, 1.0, 0.005);
    EXPECT_LT(angleApart(followed.placement.angleDeg, Truth.angleDeg), 0.3);
}
