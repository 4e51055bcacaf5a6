#include "PlacedPattern.h"
#include "InvariantFitness.h"
#include "LocalRefinement.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

namespace {

// Every gray level v becomes a * v + b.
QImage mapped(const QImage &image, double a, double b)
{
    QImage out = image.copy();
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x) {
            const QRgb p = out.pixel(x, y);
            const int v = static_cast<int>(std::lround(a * qGray(p) + b));
            out.setPixel(x, y, qRgba(v, v, v, qAlpha(p)));
        }
    return out;
}

constexpr int PictureWidth = 160;
constexpr int PictureHeight = 120;
constexpr int Side = 24;
const ContinuousPlacement Truth{61.37, 40.62, 1.43, -7.3};

struct AffineCase {
    const char *name;
    double a;
    double b;
    bool onPicture; // else on the template
};

class InvariantFitnessAffine : public testing::TestWithParam<AffineCase> {};

// Levels in [20, 100] that are multiples of 4 map exactly to whole levels
// inside [0, 255] for these a and b, so nothing is clipped or rounded.
TEST_P(InvariantFitnessAffine, CorrelationIgnoresGainAndOffset)
{
    const AffineCase &c = GetParam();
    const GrayFunction coarse = [](double x, double y) { return 4.0 * std::round(smoothPattern(x, y) / 4.0); };
    const QImage picture = grayImage(PictureWidth, PictureHeight, coarse);
    const QImage templ = placedTemplate(Side, Truth, coarse);
    for (const bool tolerant : {false, true}) {
        InvariantFitness original(picture, templ, tolerant);
        InvariantFitness changed(c.onPicture ? mapped(picture, c.a, c.b) : picture,
                                 c.onPicture ? templ : mapped(templ, c.a, c.b), tolerant);
        const ContinuousPlacement placements[] = {
            Truth,
            {10.25, 70.5, 1.0, 0.0},
            {90.9, 3.3, 1.97, 14.2},
            // Partly outside the picture: the inside share is the same on both.
            {-20.4, 100.6, 1.6, -12.0},
        };
        for (const ContinuousPlacement &p : placements) {
            const double expected = original.correlation(p);
            EXPECT_NE(expected, 0.0);
            EXPECT_NEAR(changed.correlation(p), expected, 1e-12)
                << c.name << " at x " << p.x << (tolerant ? ", corner occlusion tolerated" : "");
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, InvariantFitnessAffine,
                         testing::Values(AffineCase{"PictureBrighter", 1.0, 120.0, true},
                                         AffineCase{"PictureDarker", 1.0, -20.0, true},
                                         AffineCase{"PictureMoreContrast", 2.0, 30.0, true},
                                         AffineCase{"PictureLessContrast", 0.25, 150.0, true},
                                         AffineCase{"TemplateMoreContrast", 3.0, -50.0, false},
                                         AffineCase{"TemplateLessContrast", 0.5, 200.0, false},
                                         AffineCase{"TemplateBrighter", 1.0, 150.0, false}),
                         [](const testing::TestParamInfo<AffineCase> &info) { return info.param.name; });

TEST(InvariantFitness, TheTruthCorrelatesFullyAndBeatsItsNeighbours)
{
    InvariantFitness fitness(grayImage(PictureWidth, PictureHeight, smoothPattern),
                             placedTemplate(Side, Truth, smoothPattern));
    const double atTruth = fitness.correlation(Truth);
    EXPECT_GT(atTruth, 0.999);
    const ContinuousPlacement neighbours[] = {
        {Truth.x + 1, Truth.y, Truth.scale, Truth.angleDeg},  {Truth.x, Truth.y - 1, Truth.scale, Truth.angleDeg},
        {Truth.x, Truth.y, Truth.scale + 0.05, Truth.angleDeg}, {Truth.x, Truth.y, Truth.scale, Truth.angleDeg + 2},
        // The opposite turn: a wrong sign convention would score here.
        {Truth.x, Truth.y, Truth.scale, -Truth.angleDeg},
    };
    for (const ContinuousPlacement &p : neighbours)
        EXPECT_LT(fitness.correlation(p), atTruth - 1e-3) << p.x << ", " << p.y << ", " << p.scale << ", " << p.angleDeg;
}

// The template with a block covered by something else, once opaque, once masked.
struct Occluded {
    QImage opaque;
    QImage masked;
};

Occluded occludedTemplate(const QImage &clean, int seed)
{
    Occluded result{clean.copy(), clean.copy()};
    std::mt19937 random(static_cast<unsigned>(seed));
    std::uniform_int_distribution<int> level(0, 255);
    for (int y = 3; y < 15; ++y)
        for (int x = 9; x < 22; ++x) {
            const int v = level(random);
            result.opaque.setPixel(x, y, qRgb(v, v, v));
            result.masked.setPixel(x, y, qRgba(v, v, v, 0));
        }
    return result;
}

TEST(InvariantFitness, MaskedPixelsTakeNoPart)
{
    const QImage picture = grayImage(PictureWidth, PictureHeight, smoothPattern);
    const QImage clean = placedTemplate(Side, Truth, smoothPattern);
    const Occluded first = occludedTemplate(clean, 1);
    const Occluded second = occludedTemplate(clean, 2);
    for (const bool tolerant : {false, true}) {
        InvariantFitness opaque(picture, first.opaque);
        InvariantFitness maskedFirst(picture, first.masked, tolerant);
        InvariantFitness maskedSecond(picture, second.masked, tolerant);
        EXPECT_EQ(maskedFirst.unmaskedCount(), Side * Side - 12 * 13);

        EXPECT_LT(opaque.correlation(Truth), 0.9);
        EXPECT_GT(maskedFirst.correlation(Truth), 0.999);
        const ContinuousPlacement placements[] = {Truth, {3.5, 7.25, 1.2, 4.0}, {130.0, 90.0, 2.0, -15.0}};
        for (const ContinuousPlacement &p : placements)
            EXPECT_EQ(maskedFirst.correlation(p), maskedSecond.correlation(p));
    }
}

// Leaving out the outer frame is masking it: the same correlation wherever
// the template lands, with corner occlusion tolerated or not.
TEST(InvariantFitness, LeavingOutTheOuterFrameIsMaskingIt)
{
    const QImage picture = grayImage(PictureWidth, PictureHeight, smoothPattern);
    const QImage clean = occludedTemplate(placedTemplate(Side, Truth, smoothPattern), 3).masked;
    QImage framed = clean.copy();
    for (int y = 0; y < Side; ++y)
        for (int x = 0; x < Side; ++x)
            if (x == 0 || y == 0 || x == Side - 1 || y == Side - 1)
                framed.setPixel(x, y, qRgba(0, 0, 0, 0));
    for (const bool tolerant : {false, true}) {
        const InvariantFitness inner = InvariantFitness(picture, clean, tolerant).withOuterFrameLeftOut();
        InvariantFitness masked(picture, framed, tolerant);
        EXPECT_EQ(inner.unmaskedCount(), masked.unmaskedCount());
        InvariantFitness leftOut = inner;
        const ContinuousPlacement placements[] = {Truth, {3.5, 7.25, 1.2, 4.0}, {130.0, 90.0, 2.0, -15.0}};
        for (const ContinuousPlacement &p : placements)
            EXPECT_NEAR(leftOut.correlation(p), masked.correlation(p), 1e-12);
    }
}

// The template with one corner square, OccludedCornerSide of each side,
// replaced by random levels, or (alpha 0) masked.
QImage withCorner(const QImage &clean, bool right, bool bottom, bool masked, int seed)
{
    QImage out = clean.copy();
    const int size = static_cast<int>(std::ceil(OccludedCornerSide * Side));
    std::mt19937 random(static_cast<unsigned>(seed));
    std::uniform_int_distribution<int> level(0, 255);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const int v = level(random);
            out.setPixel(right ? Side - 1 - x : x, bottom ? Side - 1 - y : y, qRgba(v, v, v, masked ? 0 : 255));
        }
    return out;
}

// Corner occlusion tolerated: the larger of the whole template's correlation
// and, less the penalty, the correlation without the worst-fitting corner,
// each as a separately masked template would give it.
TEST(InvariantFitness, ToleratingCornerOcclusionTakesTheBestOfTheWholeAndEachCornerLeftOut)
{
    const QImage picture = grayImage(PictureWidth, PictureHeight, smoothPattern);
    const QImage clean = placedTemplate(Side, Truth, smoothPattern);
    for (const bool right : {false, true})
        for (const bool bottom : {false, true}) {
            const QImage covered = withCorner(clean, right, bottom, false, 3);
            InvariantFitness plain(picture, covered);
            InvariantFitness tolerant(picture, covered, true);
            EXPECT_LT(plain.correlation(Truth), 0.8);
            EXPECT_NEAR(tolerant.correlation(Truth), 1.0 - OccludedCornerPenalty, 2e-3);
            // Read without the covered corner, which the read's share leaves out.
            const int size = static_cast<int>(std::ceil(OccludedCornerSide * Side));
            const InvariantFitness::CorrelationRead read = tolerant.read(Truth);
            EXPECT_EQ(read.correlation, tolerant.correlation(Truth));
            EXPECT_NEAR(read.readShare, 1.0 - static_cast<double>(size * size) / (Side * Side), 1e-12);
            EXPECT_EQ(plain.read(Truth).readShare, 1.0);
            EXPECT_EQ(InvariantFitness(picture, clean, true).read(Truth).readShare, 1.0);

            std::vector<std::unique_ptr<InvariantFitness>> withoutCorner;
            for (const bool maskRight : {false, true})
                for (const bool maskBottom : {false, true})
                    withoutCorner.push_back(
                        std::make_unique<InvariantFitness>(picture, withCorner(covered, maskRight, maskBottom, true, 0)));
            std::mt19937 random(11);
            // A template turned and scaled by 2 reaches 35 pixels from its centre.
            std::uniform_real_distribution<double> x(25.0, PictureWidth - 50.0);
            std::uniform_real_distribution<double> y(25.0, PictureHeight - 50.0);
            std::uniform_real_distribution<double> scale(1.0, 2.0);
            std::uniform_real_distribution<double> angle(-15.0, 15.0);
            for (int i = 0; i < 40; ++i) {
                // Wholly inside the picture, where a masked template's inside share is 1 too.
                const ContinuousPlacement p = i == 0 ? Truth : ContinuousPlacement{x(random), y(random), scale(random), angle(random)};
                double expected = plain.correlation(p);
                for (const auto &fitness : withoutCorner)
                    expected = std::max(expected, fitness->correlation(p) - OccludedCornerPenalty);
                EXPECT_NEAR(tolerant.correlation(p), expected, 1e-9) << "right " << right << ", bottom " << bottom;
            }
        }
}

// The correlation read straight from its definition: every unmasked template
// point placed, sampled bilinearly where it lands inside the picture.
double referenceCorrelation(const QImage &picture, const QImage &templ, const ContinuousPlacement &p)
{
    const double a = p.angleDeg * std::numbers::pi / 180.0;
    const double cx = templ.width() / 2.0;
    const double cy = templ.height() / 2.0;
    const auto gray = [&](int x, int y) {
        return static_cast<double>(GrayLevelOf(picture.pixel(std::min(x, picture.width() - 1),
                                                             std::min(y, picture.height() - 1))));
    };
    std::vector<double> s;
    std::vector<double> t;
    int count = 0;
    for (int r = 0; r < templ.height(); ++r)
        for (int c = 0; c < templ.width(); ++c) {
            if (qAlpha(templ.pixel(c, r)) < MaskAlphaThreshold)
                continue;
            ++count;
            const double qx = cx + p.scale * (std::cos(a) * (c - cx) - std::sin(a) * (r - cy)) + p.x;
            const double qy = cy + p.scale * (std::sin(a) * (c - cx) + std::cos(a) * (r - cy)) + p.y;
            if (qx < 0 || qy < 0 || qx > picture.width() - 1 || qy > picture.height() - 1)
                continue;
            const int ix = static_cast<int>(qx);
            const int iy = static_cast<int>(qy);
            const double fx = qx - ix;
            const double fy = qy - iy;
            s.push_back((1 - fy) * ((1 - fx) * gray(ix, iy) + fx * gray(ix + 1, iy))
                        + fy * ((1 - fx) * gray(ix, iy + 1) + fx * gray(ix + 1, iy + 1)));
            t.push_back(GrayLevelOf(templ.pixel(c, r)));
        }
    if (s.empty())
        return 0.0;
    const double n = static_cast<double>(s.size());
    double meanS = 0.0;
    double meanT = 0.0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        meanS += s[i] / n;
        meanT += t[i] / n;
    }
    double st = 0.0;
    double ss = 0.0;
    double tt = 0.0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        st += (s[i] - meanS) * (t[i] - meanT);
        ss += (s[i] - meanS) * (s[i] - meanS);
        tt += (t[i] - meanT) * (t[i] - meanT);
    }
    return st / std::sqrt(ss * tt) * (n / count);
}

// Placements wholly inside, touching an edge and partly outside each edge
// give the correlation of its definition, masked pixels left out.
TEST(InvariantFitness, AgreesWithItsDefinitionInsideAtAndAcrossEveryEdge)
{
    const QImage picture = grayImage(PictureWidth, PictureHeight, smoothPattern);
    const QImage templ = placedTemplate(Side, Truth, smoothPattern);
    const Occluded occluded = occludedTemplate(templ, 3);
    for (const QImage &tested : {templ, occluded.masked}) {
        InvariantFitness fitness(picture, tested);
        for (const double scale : {1.0, 1.37}) {
            for (const double angle : {0.0, -11.0, 6.5}) {
                // Across the left and right edges, then across the top and
                // bottom ones; off the whole and half pixels, so that no point
                // lands on an edge, where the two ways of rounding may differ.
                for (double x = -20.13; x <= PictureWidth - 4; x += 0.5) {
                    const ContinuousPlacement p{x, 50.25, scale, angle};
                    EXPECT_NEAR(fitness.correlation(p), referenceCorrelation(picture, tested, p), 1e-9) << x;
                }
                for (double y = -20.13; y <= PictureHeight - 4; y += 0.5) {
                    const ContinuousPlacement p{70.75, y, scale, angle};
                    EXPECT_NEAR(fitness.correlation(p), referenceCorrelation(picture, tested, p), 1e-9) << y;
                }
            }
        }
    }
}

TEST(InvariantFitness, NothingToCorrelateGivesZero)
{
    const QImage picture = grayImage(PictureWidth, PictureHeight, smoothPattern);
    const QImage templ = placedTemplate(Side, Truth, smoothPattern);
    const QImage flat = grayImage(PictureWidth, PictureHeight, [](double, double) { return 90.0; });
    QImage allMasked = templ.copy();
    allMasked.fill(qRgba(50, 50, 50, 0));

    InvariantFitness onFlat(flat, templ);
    InvariantFitness noPixels(picture, allMasked);
    InvariantFitness normal(picture, templ);
    EXPECT_EQ(onFlat.correlation(Truth), 0.0);
    EXPECT_EQ(noPixels.correlation(Truth), 0.0);
    EXPECT_EQ(normal.correlation({-500.0, -500.0, 1.0, 0.0}), 0.0);
}

TEST(InvariantFitness, FitnessMapsTheCorrelationOntoZeroToOne)
{
    InvariantFitness fitness(grayImage(PictureWidth, PictureHeight, smoothPattern),
                             placedTemplate(Side, Truth, smoothPattern));
    const ContinuousPlacement placements[] = {Truth, {Truth.x + 13, Truth.y, 1.0, 0.0}, {-500.0, -500.0, 1.0, 0.0}};
    for (const ContinuousPlacement &p : placements)
        EXPECT_EQ(fitness.fitness(p), (1.0 + fitness.correlation(p)) / 2.0);
}

TEST(RefinePlacement, NeverReturnsWorseThanItsStart)
{
    const QImage picture = grayImage(PictureWidth, PictureHeight, smoothPattern);
    InvariantFitness fitness(picture, placedTemplate(Side, Truth, smoothPattern));
    std::mt19937 random(7);
    std::uniform_real_distribution<double> x(-30.0, PictureWidth), y(-30.0, PictureHeight);
    std::uniform_real_distribution<double> scale(1.0, 2.0), angle(-15.0, 15.0);
    RefineOptions cheap;
    cheap.maxEvaluations = 60;
    RefineOptions followingRidges;
    followingRidges.followRidges = true;
    RefineOptions cheapFollowingRidges = cheap;
    cheapFollowingRidges.followRidges = true;
    for (int i = 0; i < 60; ++i) {
        const ContinuousPlacement start{x(random), y(random), scale(random), angle(random)};
        const double before = fitness.correlation(start);
        for (const RefineOptions &options : {RefineOptions{}, cheap, followingRidges, cheapFollowingRidges}) {
            const RefineResult result = refinePlacement(fitness, start, options);
            EXPECT_GE(result.correlation, before);
            EXPECT_EQ(result.correlation, fitness.correlation(result.placement));
            // Following ridges, a pattern search with a budget of its own goes on from the compass's end.
            EXPECT_LE(result.evaluations, (options.followRidges ? 2 : 1) * options.maxEvaluations);
            EXPECT_GE(result.placement.scale, options.poses.scaleMin);
            EXPECT_LE(result.placement.scale, options.poses.scaleMax);
            EXPECT_GE(result.placement.angleDeg, options.poses.angleMinDeg);
            EXPECT_LE(result.placement.angleDeg, options.poses.angleMaxDeg);
        }
    }
}

TEST(RefinePlacement, ConvergesOnTheTruthFromNearby)
{
    InvariantFitness fitness(grayImage(PictureWidth, PictureHeight, smoothPattern),
                             placedTemplate(Side, Truth, smoothPattern));
    const ContinuousPlacement starts[] = {
        {Truth.x + 1.4, Truth.y - 0.9, Truth.scale + 0.04, Truth.angleDeg - 1.5},
        {Truth.x - 2.0, Truth.y + 1.5, Truth.scale - 0.06, Truth.angleDeg + 2.5},
    };
    for (const ContinuousPlacement &start : starts)
        for (const bool followRidges : {false, true}) {
            const RefineResult result = refinePlacement(fitness, start, RefineOptions{.followRidges = followRidges});
            EXPECT_NEAR(result.placement.x, Truth.x, 0.1);
            EXPECT_NEAR(result.placement.y, Truth.y, 0.1);
            EXPECT_NEAR(result.placement.scale, Truth.scale, 0.005);
            EXPECT_NEAR(result.placement.angleDeg, Truth.angleDeg, 0.2);
        }
}

TEST(RefinePlacement, KeepsAStartThatCannotImprove)
{
    const QImage flat = grayImage(PictureWidth, PictureHeight, [](double, double) { return 90.0; });
    InvariantFitness fitness(flat, placedTemplate(Side, Truth, smoothPattern));
    const RefineResult result = refinePlacement(fitness, Truth);
    EXPECT_EQ(result.correlation, 0.0);
    EXPECT_EQ(result.placement.x, Truth.x);
    EXPECT_EQ(result.placement.y, Truth.y);
    EXPECT_EQ(result.placement.scale, Truth.scale);
    EXPECT_EQ(result.placement.angleDeg, Truth.angleDeg);
}

} // namespace
