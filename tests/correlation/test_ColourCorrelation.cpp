#include "ChanceCorrelation.h"
#include "CorrelationPyramid.h"
#include "InvariantFitness.h"
#include "PlacedPattern.h"
#include "ShrinkByBoxes.h"

#include <QImage>

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace {

// Each channel k of every pixel becomes gains[k] * v + offsets[k].
QImage channelsMapped(const QImage &image, const std::array<double, 3> &gains, const std::array<int, 3> &offsets)
{
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x) {
            const QRgb p = out.pixel(x, y);
            const auto level = [&](int v, int k) { return static_cast<int>(std::lround(gains[k] * v + offsets[k])); };
            out.setPixel(x, y, qRgba(level(qRed(p), 0), level(qGreen(p), 1), level(qBlue(p), 2), qAlpha(p)));
        }
    return out;
}

constexpr int PictureWidth = 160;
constexpr int PictureHeight = 120;
constexpr int Side = 24;
const ContinuousPlacement Truth{61.37, 40.62, 1.0, 0.0};
// Whole pixels: the two-colour template's edges then fall where the picture's do.
const ContinuousPlacement WholeTruth{61.0, 40.0, 1.0, 0.0};
const ContinuousPlacement Elsewhere[] = {{10.25, 70.5, 1.0, 0.0}, {90.9, 3.3, 1.3, 14.2}, {120.0, 80.0, 1.0, -9.0}};

constexpr CorrelatedChannels Colour = CorrelatedChannels::Colour;

TEST(ColourCorrelation, FindsATemplateWhoseColoursHaveOneGray)
{
    const QImage picture = twoColourImage(PictureWidth, PictureHeight, noisePattern);
    const QImage templ = twoColourImage(Side, Side, placedFunction(Side, Side, WholeTruth, noisePattern));
    InvariantFitness gray(picture, templ);
    InvariantFitness colour(picture, templ, false, 1.0, Colour);
    EXPECT_EQ(gray.correlation(WholeTruth), 0.0) << "in gray both are flat";
    EXPECT_EQ(TemplateInformationOf(gray).independentPixels, 0.0);
    EXPECT_GT(TemplateInformationOf(colour).independentPixels, 1.0);
    EXPECT_GT(colour.correlation(WholeTruth), 0.999);
    for (const ContinuousPlacement &wrong : Elsewhere)
        EXPECT_LT(colour.correlation(wrong), 0.6) << wrong.x << ", " << wrong.y;
}

// On a gray picture and template every channel holds the gray, so the
// colour correlation is the gray one: every copy, every path.
struct GrayCase {
    const char *name;
    bool tolerant;
    double smallestScale;
    ContinuousPlacement placement;
};

class ColourOnGray : public testing::TestWithParam<GrayCase> {};

TEST_P(ColourOnGray, IsTheGrayCorrelation)
{
    const GrayCase &c = GetParam();
    const QImage picture = grayImage(PictureWidth, PictureHeight, smoothPattern);
    const QImage templ = placedTemplate(Side, Truth, smoothPattern);
    InvariantFitness gray(picture, templ, c.tolerant, c.smallestScale);
    InvariantFitness colour(picture, templ, c.tolerant, c.smallestScale, Colour);
    ASSERT_EQ(colour.channels(), 3);
    constexpr double Rounding = 1e-12;
    EXPECT_NEAR(colour.correlation(c.placement), gray.correlation(c.placement), Rounding);
    EXPECT_NEAR(colour.read(c.placement).readShare, gray.read(c.placement).readShare, Rounding);
    EXPECT_NEAR(colour.withOuterFrameLeftOut().correlation(c.placement),
                gray.withOuterFrameLeftOut().correlation(c.placement), Rounding);
    const InvariantFitness::PixelSpan all{0, PictureWidth};
    const InvariantFitness::PixelSpan rows{0, PictureHeight};
    EXPECT_NEAR(colour.withPictureBlurred(1.3, all, rows).correlation(c.placement),
                gray.withPictureBlurred(1.3, all, rows).correlation(c.placement), Rounding);
    EXPECT_NEAR(colour.withTemplateShrunkAtLeast(2).correlation(c.placement),
                gray.withTemplateShrunkAtLeast(2).correlation(c.placement), Rounding);
    const TemplateInformation grayInformation = TemplateInformationOf(gray);
    const TemplateInformation colourInformation = TemplateInformationOf(colour);
    EXPECT_NEAR(colourInformation.correlationLength, grayInformation.correlationLength, Rounding);
    EXPECT_NEAR(colourInformation.independentPixels, grayInformation.independentPixels, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Copies, ColourOnGray,
    testing::Values(GrayCase{"AtTheTruth", false, 1.0, Truth},
                    GrayCase{"Tolerant", true, 1.0, {61.0, 41.5, 1.1, 3.0}},
                    GrayCase{"PartlyOutside", true, 1.0, {-8.5, 100.2, 1.2, 20.0}},
                    GrayCase{"ShrunkTemplate", false, 0.5, {40.0, 30.0, 0.6, -5.0}}),
    [](const testing::TestParamInfo<GrayCase> &info) { return std::string(info.param.name); });

// The channels are centred each on its own mean and weighed by the
// template's contrast alone: an offset and a gain per channel of the
// picture (a white balance) change nothing.
TEST(ColourCorrelation, IgnoresAnOffsetAndAGainPerChannel)
{
    const QImage picture = twoColourImage(PictureWidth, PictureHeight, noisePattern);
    const QImage templ = twoColourImage(Side, Side, placedFunction(Side, Side, Truth, noisePattern));
    // The two colours' levels times these gains are whole, so nothing is rounded.
    const QImage changed = channelsMapped(picture, {0.5, 1.0, 0.25}, {30, -10, 100});
    for (const bool tolerant : {false, true}) {
        InvariantFitness original(picture, templ, tolerant, 1.0, Colour);
        InvariantFitness mapped(changed, templ, tolerant, 1.0, Colour);
        for (const ContinuousPlacement &p : {Truth, Elsewhere[0], Elsewhere[1], Elsewhere[2]})
            EXPECT_NEAR(mapped.correlation(p), original.correlation(p), 1e-12) << tolerant << " " << p.x;
    }
}

// The pattern in red alone, with green and blue as given: `noise` adds
// a deterministic speckle of +-noise to those two in the picture.
QImage redPattern(int width, int height, const GrayFunction &f, int green, int blue, int noise)
{
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int speckle = noise * (latticeNoise(x * 0.9 + 7.0, y * 0.9) < 0.5 ? -1 : 1);
            image.setPixel(x, y, qRgb(static_cast<int>(std::lround(f(x, y))), green + speckle, blue - speckle));
        }
    return image;
}

// A channel weighs by its contrast on both sides: one in which the template
// is flat has no say, whatever noise the picture holds there (a correlation
// of the channels' sums added would count that noise against the match),
// and one of little contrast has little (a plain mean would give it a third).
TEST(ColourCorrelation, AChannelWeighsByItsContrast)
{
    const QImage sharpRed = redPattern(PictureWidth, PictureHeight, smoothPattern, 90, 90, 0);
    const QImage noisyRest = redPattern(PictureWidth, PictureHeight, smoothPattern, 90, 90, 30);
    const QImage templ = sharpRed.copy(61, 40, Side, Side);
    InvariantFitness clean(sharpRed, templ, false, 1.0, Colour);
    InvariantFitness noisy(noisyRest, templ, false, 1.0, Colour);
    EXPECT_NEAR(noisy.correlation(WholeTruth), 1.0, 1e-12) << "the flat channels have no say";
    EXPECT_NEAR(noisy.correlation(Elsewhere[0]), clean.correlation(Elsewhere[0]), 1e-12);

    // Green and blue of the template one level apart in places: next to no
    // contrast, against the picture's speckle of 30 there.
    QImage faint = templ.copy();
    for (int y = 0; y < Side; ++y)
        for (int x = 0; x < Side; x += 2)
            faint.setPixel(x, y, qRgb(qRed(faint.pixel(x, y)), 91, 91));
    InvariantFitness faintRest(noisyRest, faint, false, 1.0, Colour);
    // A plain mean of the three would give about 0.34, the sums added about 0.3.
    EXPECT_GT(faintRest.correlation(WholeTruth), 0.99);
}

TEST(ColourCorrelation, VectorSumsAgreeWithTheScalarPath)
{
    const QImage picture = channelsMapped(grayImage(PictureWidth, PictureHeight, noisePattern), {1.0, 1.0, 1.0}, {0, 0, 0});
    // A picture whose channels differ: red the pattern, green its inverse, blue another.
    QImage coloured = twoColourImage(PictureWidth, PictureHeight, noisePattern);
    for (int y = 0; y < PictureHeight; ++y)
        for (int x = 0; x < PictureWidth; ++x)
            coloured.setPixel(x, y, qRgb(qRed(picture.pixel(x, y)), qGreen(coloured.pixel(x, y)),
                                         static_cast<int>(std::lround(smoothPattern(x, y)))));
    const QImage templ = coloured.copy(61, 40, Side, Side);
    for (const bool tolerant : {false, true}) {
        InvariantFitness lanes(coloured, templ, tolerant, 1.0, Colour);
        InvariantFitness scalar(coloured, templ, tolerant, 1.0, Colour);
        scalar.setScalarForced(true);
        for (const ContinuousPlacement &p : {Truth, Elsewhere[0], Elsewhere[1], ContinuousPlacement{-5.0, 3.0, 1.5, 40.0}})
            EXPECT_NEAR(lanes.correlation(p), scalar.correlation(p), 1e-9) << tolerant << " " << p.x;
    }
}

TEST(ColourCorrelation, ShrinksEachChannelAsGrayIsShrunk)
{
    QImage image(4, 2, QImage::Format_ARGB32);
    const QRgb pixels[2][4] = {{qRgb(10, 200, 0), qRgb(11, 100, 255), qRgb(0, 0, 0), qRgba(255, 255, 255, 0)},
                               {qRgb(13, 50, 255), qRgb(13, 51, 0), qRgba(9, 9, 9, 0), qRgba(9, 9, 9, 0)}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            image.setPixel(x, y, pixels[y][x]);
    const QImage shrunk = ShrinkByBoxes(image, 2, Colour);
    ASSERT_EQ(shrunk.size(), QSize(2, 1));
    // Means 47/4, 401/4 and 510/4 rounded half up; the right box is mostly masked.
    EXPECT_EQ(shrunk.pixel(0, 0), qRgba(12, 100, 128, 255));
    EXPECT_EQ(qAlpha(shrunk.pixel(1, 0)), 0);
    EXPECT_EQ(ShrinkByBoxes(image, 2).pixel(0, 0), qRgba(80, 80, 80, 255)) << "gray as before";
}

TEST(ColourCorrelation, EveryPyramidLevelReadsColour)
{
    const QImage picture = twoColourImage(2 * PictureWidth, 2 * PictureHeight, noisePattern);
    const ContinuousPlacement truth{100.0, 80.0, 1.0, 0.0};
    const QImage templ = twoColourImage(2 * Side, 2 * Side, placedFunction(2 * Side, 2 * Side, truth, noisePattern));
    CorrelationPyramid pyramid(picture, templ, 4, false, 1.0, Colour);
    ASSERT_EQ(pyramid.levels(), 3);
    for (int level = 0; level < pyramid.levels(); ++level) {
        EXPECT_EQ(pyramid.fitnessAt(level).channels(), 3);
        EXPECT_GT(pyramid.correlation(level, truth), 0.8) << level;
    }
}

} // namespace
