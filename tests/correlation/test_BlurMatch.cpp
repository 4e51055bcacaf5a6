#include "BlurMatch.h"
#include "PlacedPattern.h"
#include "InvariantFitness.h"

#include <QImage>
#include <QString>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int PictureWidth = 160;
constexpr int PictureHeight = 120;
constexpr int Side = 24;
const ContinuousPlacement Truth{61.37, 40.62, 1.43, -7.3};

// The smooth pattern with fine grain on it, so that a blur changes what the
// correlation sees.
double grainyPattern(double x, double y)
{
    return smoothPattern(x, y) + 12.0 * std::sin(1.9 * x + 0.7) * std::cos(2.3 * y - 0.4);
}

struct WindowCase {
    const char *name;
    double sigma;
    InvariantFitness::PixelSpan columns;
    InvariantFitness::PixelSpan rows;
};

void PrintTo(const WindowCase &c, std::ostream *out)
{
    *out << c.name;
}

class BlurWindow : public testing::TestWithParam<WindowCase> {};

// Inside its window a blurred copy reads what the whole picture blurred
// reads, kernel reach over the window's edge included; outside it, the
// sharp picture.
TEST_P(BlurWindow, ReadsTheWholeBlurInsideAndTheSharpPictureOutside)
{
    const WindowCase &c = GetParam();
    InvariantFitness sharp(grayImage(PictureWidth, PictureHeight, grainyPattern),
                           placedTemplate(Side, Truth, grainyPattern));
    InvariantFitness everywhere = sharp.withPictureBlurred(c.sigma, {0, PictureWidth}, {0, PictureHeight});
    InvariantFitness windowed = sharp.withPictureBlurred(c.sigma, c.columns, c.rows);
    // Unturned at scale 1, a placement at (x + 0.5, y + 0.5) reads the
    // picture's columns x .. x + Side and its rows y .. y + Side; the one
    // past the last repeats the last.
    const auto readsWithin = [](int from, InvariantFitness::PixelSpan span, int size) {
        return from >= std::max(span.first, 0) && from + Side < (span.end >= size ? size + 1 : span.end);
    };
    const auto missesAll = [](int from, InvariantFitness::PixelSpan span) {
        return from + Side < span.first || from >= span.end;
    };
    int inside = 0;
    for (int x = -10; x < PictureWidth; ++x) {
        for (int y = -10; y < PictureHeight; ++y) {
            const ContinuousPlacement p{x + 0.5, y + 0.5, 1.0, 0.0};
            if (readsWithin(x, c.columns, PictureWidth) && readsWithin(y, c.rows, PictureHeight)) {
                EXPECT_EQ(windowed.correlation(p), everywhere.correlation(p)) << x << ", " << y;
                ++inside;
            } else if (missesAll(x, c.columns) || missesAll(y, c.rows)) {
                EXPECT_EQ(windowed.correlation(p), sharp.correlation(p)) << x << ", " << y;
            }
        }
    }
    EXPECT_GT(inside, 0);
    EXPECT_NE(everywhere.correlation(Truth), sharp.correlation(Truth));
}

INSTANTIATE_TEST_SUITE_P(
    Windows, BlurWindow,
    testing::Values(WindowCase{"Middle", 1.0, {40, 120}, {30, 90}}, WindowCase{"Narrow", 0.25, {50, 100}, {20, 100}},
                    WindowCase{"Wide", 2.0, {30, 130}, {25, 95}},
                    // Past the picture's edges: clipped, the edges repeated.
                    WindowCase{"OverEveryEdge", 1.5, {-20, PictureWidth + 20}, {-5, PictureHeight + 9}},
                    WindowCase{"OverTheTopLeft", 0.75, {-30, 70}, {-30, 60}}),
    [](const testing::TestParamInfo<WindowCase> &info) { return std::string(info.param.name); });

TEST(BlurWindow, NoBlurOrAnEmptyWindowLeavesThePictureSharp)
{
    InvariantFitness sharp(grayImage(PictureWidth, PictureHeight, grainyPattern),
                           placedTemplate(Side, Truth, grainyPattern));
    InvariantFitness unblurred = sharp.withPictureBlurred(0.0, {0, PictureWidth}, {0, PictureHeight});
    InvariantFitness empty = sharp.withPictureBlurred(1.0, {50, 50}, {0, PictureHeight});
    EXPECT_EQ(unblurred.correlation(Truth), sharp.correlation(Truth));
    EXPECT_EQ(empty.correlation(Truth), sharp.correlation(Truth));
}

// The blurs handed out in turn share one picture, blurred again within the
// window for each: each reads as its own copy would, in the window and
// around it, whichever blur (or none) the picture held before it.
TEST(BlurWindow, BlursInTurnReadAsTheirOwnCopies)
{
    InvariantFitness sharp(grayImage(PictureWidth, PictureHeight, grainyPattern),
                           placedTemplate(Side, Truth, grainyPattern));
    const InvariantFitness::PixelSpan columns{40, 130};
    const InvariantFitness::PixelSpan rows{-10, 80};
    const double sigmas[] = {2.0, 0.5, 0.0, 1.25, 0.25};
    std::vector<ContinuousPlacement> placements{Truth};
    for (int x = 0; x < PictureWidth; x += 7)
        for (int y = 0; y < PictureHeight; y += 9)
            placements.push_back({x + 0.3, y - 0.6, 1.2, 25.0});
    int handedOut = 0;
    sharp.forEachPictureBlur(sigmas, columns, rows, [&](double sigma, InvariantFitness &blurred) {
        EXPECT_EQ(sigma, sigmas[handedOut]);
        InvariantFitness own = sharp.withPictureBlurred(sigma, columns, rows);
        for (const ContinuousPlacement &p : placements)
            ASSERT_EQ(blurred.correlation(p), own.correlation(p)) << "sigma " << sigma << " at " << p.x << ", " << p.y;
        ++handedOut;
    });
    EXPECT_EQ(handedOut, 5);
}

TEST(RefineWithMatchedBlur, IsNeverWorseThanRefiningAloneAndReportsItsBlur)
{
    InvariantFitness sharp(grayImage(PictureWidth, PictureHeight, grainyPattern),
                           placedTemplate(Side, Truth, grainyPattern));
    std::mt19937 random(11);
    std::uniform_real_distribution<double> shift(-3.0, 3.0), scale(-0.06, 0.06), angle(-3.0, 3.0);
    for (int i = 0; i < 12; ++i) {
        const ContinuousPlacement start{Truth.x + shift(random), Truth.y + shift(random), Truth.scale + scale(random),
                                        Truth.angleDeg + angle(random)};
        const RefineResult alone = refinePlacement(sharp, start);
        const BlurMatch matched = RefineWithMatchedBlur(sharp, start);
        EXPECT_GE(matched.refined.correlation, alone.correlation);
        // Its correlation is the one on the picture blurred as it says, by
        // the template it says.
        InvariantFitness reread = sharp.withPictureBlurred(matched.sigma, {0, PictureWidth}, {0, PictureHeight});
        if (matched.edgeLeftOut)
            reread = reread.withOuterFrameLeftOut();
        EXPECT_DOUBLE_EQ(reread.correlation(matched.refined.placement), matched.refined.correlation);
    }
}

// A template cut from the picture and blurred matches the picture best a
// little magnified, which pulls a plain refinement's scale off; against the
// picture blurred to match, the scale stays near the truth.
QImage benchmarkImage(const std::string &relative)
{
    return QImage(QString::fromStdString(std::string(GAMATCH_BENCHMARK_DIR) + "/" + relative));
}

TEST(RefineWithMatchedBlur, KeepsTheScaleOfABlurredTemplateAndOfASharpOne)
{
    // The astronaut's truth in the benchmark set; its blurred template is
    // the sharp one under a Gaussian of 1 template pixel.
    const ContinuousPlacement truth{38.7334, 20.7504, 1.04102, 13.7452};
    const QImage picture = benchmarkImage("pictures/astronaut.png");
    ASSERT_FALSE(picture.isNull());
    const ContinuousPlacement starts[] = {truth, {truth.x, truth.y + 0.5, truth.scale - 0.03, truth.angleDeg - 0.4}};

    InvariantFitness blurredTemplate(picture, benchmarkImage("templates/astronaut_blur.png"));
    for (const ContinuousPlacement &start : starts) {
        EXPECT_GT(std::abs(refinePlacement(blurredTemplate, start).placement.scale - truth.scale), 0.025);
        const BlurMatch matched = RefineWithMatchedBlur(blurredTemplate, start);
        EXPECT_LT(std::abs(matched.refined.placement.scale - truth.scale), 0.025);
        EXPECT_GE(matched.sigma, 0.5);
        EXPECT_LE(matched.sigma, 1.5);
    }

    InvariantFitness sharpTemplate(picture, benchmarkImage("templates/astronaut_clean.png"));
    const BlurMatch matched = RefineWithMatchedBlur(sharpTemplate, truth);
    // The resamplers differ a little, so a slight blur may still win.
    EXPECT_LE(matched.sigma, 0.5);
    EXPECT_LT(std::abs(matched.refined.placement.scale - truth.scale), 0.005);
}

// An object cut tightly and found on other surroundings: the picture shows
// `object` within the template's footprint at `p` and `surroundings` outside
// it, blended over one picture pixel along the outline, as a photograph
// blends them; the footprint reaches half a template pixel beyond the outer
// pixels' centres.
GrayFunction objectOnOtherSurroundings(int side, const ContinuousPlacement &p, const GrayFunction &object,
                                       const GrayFunction &surroundings)
{
    const double a = p.angleDeg * std::numbers::pi / 180.0;
    const double centre = side / 2.0;
    return [=](double x, double y) {
        // The template point that lands on (x, y).
        const double dx = x - centre - p.x;
        const double dy = y - centre - p.y;
        const double c = centre + (std::cos(a) * dx + std::sin(a) * dy) / p.scale;
        const double r = centre + (-std::sin(a) * dx + std::cos(a) * dy) / p.scale;
        const auto covered = [&](double q) {
            return std::clamp(std::min(q + 0.5, side - 0.5 - q) * p.scale + 0.5, 0.0, 1.0);
        };
        const double share = covered(c) * covered(r);
        return share * object(x, y) + (1.0 - share) * surroundings(x, y);
    };
}

TEST(RefineWithMatchedBlur, KeepsTheSizeOfAnObjectOnOtherSurroundings)
{
    const GrayFunction surroundings = [](double x, double y) { return 200.0 - noisePattern(x + 400.0, y + 300.0); };
    const QImage picture = grayImage(PictureWidth, PictureHeight,
                                     objectOnOtherSurroundings(Side, Truth, noisePattern, surroundings));
    InvariantFitness fitness(picture, placedTemplate(Side, Truth, noisePattern));
    const RefineResult alone = refinePlacement(fitness, Truth);
    const BlurMatch matched = RefineWithMatchedBlur(fitness, Truth);
    // The outline pulls the whole template's scale 1.7 % small here.
    EXPECT_LT(alone.placement.scale, Truth.scale * 0.99);
    EXPECT_TRUE(matched.edgeLeftOut);
    EXPECT_NEAR(matched.refined.placement.scale, Truth.scale, Truth.scale * 0.002);
    EXPECT_NEAR(matched.refined.placement.x, Truth.x, 0.2);
    EXPECT_NEAR(matched.refined.placement.y, Truth.y, 0.2);
    // Switched off for an experiment, the pull stays.
    const BlurMatch withFrame = RefineWithMatchedBlur(fitness, Truth, SearchedPoses, false);
    EXPECT_FALSE(withFrame.edgeLeftOut);
    EXPECT_LT(withFrame.refined.placement.scale, Truth.scale * 0.99);
    EXPECT_LT(withFrame.evaluations, matched.evaluations);
}

} // namespace
