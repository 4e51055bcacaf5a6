#include "CorrelationPyramid.h"
#include "PlacedPattern.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr int PictureWidth = 240;
constexpr int PictureHeight = 180;
// 48 pixels shrink by 4 and keep 12, so the pyramid has three levels.
constexpr int Side = 48;
const ContinuousPlacement Truth{80.6, 50.2, 1.8, -12.0};

double centreDistance(const ContinuousPlacement &a, const ContinuousPlacement &b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

// A picture of gray levels and alpha values, one character a pixel:
// '.' masked, a digit d gray 10 * d.
QImage pixels(const std::vector<std::string> &rows)
{
    QImage image(static_cast<int>(rows.front().size()), static_cast<int>(rows.size()), QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const char c = rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
            image.setPixel(x, y, c == '.' ? qRgba(0, 0, 0, 0) : qRgb(10 * (c - '0'), 10 * (c - '0'), 10 * (c - '0')));
        }
    return image;
}

} // namespace

TEST(CoarsestFactor, KeepsTheTemplatesShorterSideAtTwelvePixelsOrMore)
{
    struct Case {
        int width, height, factor;
    };
    for (const Case &c : {Case{11, 11, 1}, Case{23, 200, 1}, Case{24, 24, 2}, Case{32, 32, 2}, Case{47, 64, 2},
                          Case{48, 48, 4}, Case{100, 96, 8}}) {
        EXPECT_EQ(CoarsestFactor(c.width, c.height), c.factor) << c.width << " x " << c.height;
    }
}

TEST(ShrinkByBoxes, AveragesTheUnmaskedPixelsOfEachBoxAndMasksMostlyMaskedBoxes)
{
    // Boxes of 2 x 2, with four, three and two (half: kept) unmasked pixels
    // above, one (masked), two and none below. The last row and column fill
    // no whole box.
    const QImage shrunk = ShrinkByBoxes(pixels({"12.4.69",
                                                "5678.99",
                                                "1.3...9",
                                                "..9...9",
                                                "9999999"}),
                                        2);
    ASSERT_EQ(shrunk.size(), QSize(3, 2));
    struct Expected {
        int x, y, gray, alpha;
    };
    for (const Expected &e : {Expected{0, 0, 35, 255}, Expected{1, 0, 63, 255}, Expected{2, 0, 75, 255},
                              Expected{0, 1, 10, 0}, Expected{1, 1, 60, 255}, Expected{2, 1, 0, 0}}) {
        const QRgb pixel = shrunk.pixel(e.x, e.y);
        EXPECT_EQ(qGray(pixel), e.gray) << e.x << "," << e.y;
        EXPECT_EQ(qAlpha(pixel), e.alpha) << e.x << "," << e.y;
    }
}

TEST(CorrelationPyramid, EveryLevelSeesTheTruthWhereTheFullPictureDoes)
{
    // Turned and scaled, so that a level's template turns about a centre half
    // a box away from the full one's: a mapping that leaves that out, or is
    // off by part of a level pixel otherwise, moves each level's best
    // placement away from where the full one maps to.
    CorrelationPyramid pyramid(grayImage(PictureWidth, PictureHeight, smoothPattern),
                               placedTemplate(Side, Truth, smoothPattern), CoarsestFactor(Side, Side));
    ASSERT_EQ(pyramid.levels(), 3);
    constexpr double Step = 0.05;
    for (int level = 0; level < pyramid.levels(); ++level) {
        const ContinuousPlacement atLevel = pyramid.toLevel(Truth, level);
        const ContinuousPlacement back = pyramid.toFull(atLevel, level);
        EXPECT_NEAR(back.x, Truth.x, 1e-9);
        EXPECT_NEAR(back.y, Truth.y, 1e-9);
        EXPECT_EQ(back.scale, Truth.scale);
        EXPECT_EQ(back.angleDeg, Truth.angleDeg);

        InvariantFitness &fitness = pyramid.fitnessAt(level);
        double best = -2.0;
        ContinuousPlacement bestAt = atLevel;
        for (double dx = -0.5; dx <= 0.5; dx += Step)
            for (double dy = -0.5; dy <= 0.5; dy += Step) {
                const ContinuousPlacement moved{atLevel.x + dx, atLevel.y + dy, atLevel.scale, atLevel.angleDeg};
                if (const double value = fitness.correlation(moved); value > best) {
                    best = value;
                    bestAt = moved;
                }
            }
        EXPECT_LT(centreDistance(bestAt, atLevel), Step) << "level " << level;
        EXPECT_GT(fitness.correlation(atLevel), 0.999) << "level " << level;
    }
}

TEST(CorrelationPyramid, RefiningDownFromTheCoarsestLevelReachesTheTruthFromFarther)
{
    CorrelationPyramid pyramid(grayImage(PictureWidth, PictureHeight, smoothPattern),
                               placedTemplate(Side, Truth, smoothPattern), CoarsestFactor(Side, Side));
    // Starts several full-resolution pixels off, as a coarse search leaves them.
    for (const ContinuousPlacement &start :
         {ContinuousPlacement{Truth.x + 5.0, Truth.y - 4.0, Truth.scale, Truth.angleDeg},
          ContinuousPlacement{Truth.x - 4.5, Truth.y + 3.0, Truth.scale + 0.06, Truth.angleDeg - 3.0}}) {
        const RefineResult refined = pyramid.refineDown(start, pyramid.coarsest());
        EXPECT_GE(refined.correlation, pyramid.correlation(0, start));
        EXPECT_LT(centreDistance(refined.placement, Truth), 0.3);
        EXPECT_NEAR(refined.placement.scale, Truth.scale, 0.01);
        EXPECT_NEAR(refined.placement.angleDeg, Truth.angleDeg, 0.5);
        EXPECT_GT(refined.correlation, 0.999);
    }
}

TEST(CorrelationPyramid, RefiningDownNeverEndsWorseThanItsStart)
{
    // Starts on the truth and beside it: whatever the coarse levels do, the
    // answer at full resolution is no worse than where it started.
    CorrelationPyramid pyramid(grayImage(PictureWidth, PictureHeight, smoothPattern),
                               placedTemplate(Side, Truth, smoothPattern), CoarsestFactor(Side, Side));
    for (const ContinuousPlacement &start :
         {Truth, ContinuousPlacement{Truth.x + 0.2, Truth.y, Truth.scale, Truth.angleDeg},
          ContinuousPlacement{20.0, 100.0, 1.9, -14.0}}) {
        EXPECT_GE(pyramid.refineDown(start, pyramid.coarsest()).correlation, pyramid.correlation(0, start));
    }
}

TEST(CorrelationPyramid, EveryLevelToleratesACoveredCornerWhenAsked)
{
    // The top-left corner square of the template shows something else.
    QImage covered = placedTemplate(Side, Truth, smoothPattern);
    const int corner = static_cast<int>(std::ceil(OccludedCornerSide * Side));
    for (int y = 0; y < corner; ++y)
        for (int x = 0; x < corner; ++x) {
            const int v = (x / 4 + y / 4) % 2 == 0 ? 10 : 240;
            covered.setPixel(x, y, qRgb(v, v, v));
        }
    const QImage picture = grayImage(PictureWidth, PictureHeight, smoothPattern);
    CorrelationPyramid plain(picture, covered, CoarsestFactor(Side, Side));
    CorrelationPyramid tolerant(picture, covered, CoarsestFactor(Side, Side), true);
    for (int level = 0; level < tolerant.levels(); ++level) {
        EXPECT_LT(plain.correlation(level, Truth), 0.8) << "level " << level;
        EXPECT_GT(tolerant.correlation(level, Truth), 0.99 - OccludedCornerPenalty) << "level " << level;
    }
}
