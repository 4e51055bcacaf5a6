#include "PoseGridScreen.h"
#include "PlacedPattern.h"
#include "RobustTuning.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cmath>

namespace {

double angleApart(double a, double b)
{
    return std::abs(std::remainder(a - b, 360.0));
}

// Whether one of the first `first` peaks lies on the truth: centre within
// 2 pixels of the screened level, scale and angle within about a grid step.
bool amongFirst(const PoseGridResult &screen, const ContinuousPlacement &truth, std::size_t first, int factor)
{
    for (std::size_t i = 0; i < std::min(first, screen.peaks.size()); ++i) {
        const ContinuousPlacement &p = screen.peaks[i].placement;
        if (std::hypot(p.x - truth.x, p.y - truth.y) < 2.0 * factor && std::abs(p.scale - truth.scale) < 0.1 * truth.scale
            && angleApart(p.angleDeg, truth.angleDeg) < 8.0)
            return true;
    }
    return false;
}

// Blobs about 14 pixels wide and nothing finer: a template of it has a
// broad, low hill that a population lands on only by luck.
double lowTexture(double x, double y)
{
    return 40.0 + 40.0 * latticeNoise(x / 14.0, y / 14.0);
}

} // namespace

// Every pose of the range is scored, so the truth is the best peak wherever
// it lies in the range: turned far round, below scale 1, wider than high,
// and a smooth template on a picture of the same smooth texture.
TEST(PoseGridScreen, PutsTheTruthFirstAnywhereInTheRange)
{
    struct Case {
        const char *name;
        int width;
        int height;
        ContinuousPlacement truth;
        PoseRange poses;
        GrayFunction pattern;
    };
    const Case cases[] = {
        {"standard range", 32, 32, {81.6, 49.3, 1.4, 7.0}, {1.0, 2.0, -15.0, 15.0}, noisePattern},
        {"turned far round", 32, 32, {81.6, 49.3, 2.4, 110.0}, {1.0, 3.0, -180.0, 180.0}, noisePattern},
        {"below scale 1", 32, 32, {83.2, 51.7, 0.6, -135.0}, {0.5, 1.0, -180.0, 180.0}, noisePattern},
        {"wider than high", 40, 28, {60.2, 40.5, 1.7, 150.0}, {1.0, 3.0, -180.0, 180.0}, noisePattern},
        {"low texture", 40, 40, {120.3, 70.6, 1.3, -62.0}, {0.5, 3.0, -180.0, 180.0}, lowTexture},
    };
    for (const Case &c : cases) {
        const QImage picture = averagedPicture(260, 180, c.pattern);
        const QImage templ = averagedTemplate(c.width, c.height, c.truth, c.pattern);
        const InvariantFitness fitness(picture, templ);
        const PoseGridResult screen = ScreenPoseGrid(fitness, c.poses, RobustPoseGrid);
        ASSERT_FALSE(screen.peaks.empty()) << c.name;
        const int factor = 1 << PoseGridLevel(fitness, c.truth.scale, RobustPoseGrid);
        EXPECT_TRUE(amongFirst(screen, c.truth, 1, factor)) << c.name;
        EXPECT_TRUE(amongFirst(screen, c.truth, 8, factor)) << c.name;
        EXPECT_GT(screen.poses, 0) << c.name;
    }
}

// The level follows the template's own detail, not only its size: a smooth
// template keeps its contrast shrunk and is screened coarser than a
// template of fine noise as large; a larger scale allows a coarser level.
TEST(PoseGridScreen, ChoosesTheLevelFromTheTemplatesDetail)
{
    const QImage picture = averagedPicture(200, 150, noisePattern);
    const auto levelOf = [&](const GrayFunction &pattern, double scale) {
        const InvariantFitness fitness(picture, averagedTemplate(64, 64, {10.0, 10.0, 1.0, 0.0}, pattern));
        return PoseGridLevel(fitness, scale, RobustPoseGrid);
    };
    const auto fine = [](double x, double y) { return 20.0 + 80.0 * latticeNoise(x / 1.2, y / 1.2); };
    EXPECT_GT(levelOf(lowTexture, 1.0), levelOf(fine, 1.0));
    EXPECT_GE(levelOf(lowTexture, 2.0), levelOf(lowTexture, 1.0));
    // Never so coarse that the template's shorter side falls below the minimum.
    EXPECT_LE(64 * 1.0 / (1 << levelOf(lowTexture, 1.0)), 64.0);
    EXPECT_GE(64 * 1.0 / (1 << levelOf(lowTexture, 1.0)), RobustPoseGrid.minimumSide);
}

// Copies are distinct peaks: two copies of a template at different poses
// are both among the first peaks.
TEST(PoseGridScreen, KeepsEachCopyAsAPeakOfItsOwn)
{
    const ContinuousPlacement first{40.4, 30.2, 1.2, 40.0};
    const ContinuousPlacement second{170.7, 100.3, 1.6, -120.0};
    const GrayFunction template32 = [](double c, double r) { return noisePattern(c + 500.0, r + 300.0); };
    // The picture holds the pattern the template shows at both placements.
    const auto inverse = [](const ContinuousPlacement &p, double x, double y) {
        const double a = p.angleDeg * std::numbers::pi / 180.0;
        const double dx = (x - p.x - 16.0) / p.scale;
        const double dy = (y - p.y - 16.0) / p.scale;
        return std::pair{16.0 + std::cos(a) * dx + std::sin(a) * dy, 16.0 - std::sin(a) * dx + std::cos(a) * dy};
    };
    const GrayFunction scene = [&](double x, double y) {
        for (const ContinuousPlacement &p : {first, second}) {
            const auto [c, r] = inverse(p, x, y);
            if (c >= -0.5 && r >= -0.5 && c <= 31.5 && r <= 31.5)
                return template32(c, r);
        }
        return noisePattern(x, y);
    };
    const QImage picture = averagedPicture(260, 180, scene);
    const InvariantFitness fitness(picture, grayImage(32, 32, template32));
    const PoseGridResult screen = ScreenPoseGrid(fitness, {1.0, 2.0, -180.0, 180.0}, RobustPoseGrid);
    EXPECT_TRUE(amongFirst(screen, first, 2, 2));
    EXPECT_TRUE(amongFirst(screen, second, 2, 2));
}

// A flat template matches nothing: no peaks, and no pose is scored.
TEST(PoseGridScreen, FindsNothingForAFlatTemplate)
{
    const QImage picture = averagedPicture(120, 90, noisePattern);
    const InvariantFitness fitness(picture, grayImage(24, 24, [](double, double) { return 77.0; }));
    const PoseGridResult screen = ScreenPoseGrid(fitness, {1.0, 2.0, -15.0, 15.0}, RobustPoseGrid);
    EXPECT_TRUE(screen.peaks.empty());
    EXPECT_EQ(screen.poses, 0);
}
