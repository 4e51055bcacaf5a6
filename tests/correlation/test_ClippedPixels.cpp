#include "ClippedPixels.h"
#include "InvariantFitness.h"

#include <QImage>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// A 10 x 10 template of gray levels from `level(x, y)`, alpha from `alpha(x, y)`.
QImage templateOf(const std::function<int(int, int)> &level, const std::function<int(int, int)> &alpha)
{
    QImage image(10, 10, QImage::Format_ARGB32);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) {
            const int v = level(x, y);
            image.setPixel(x, y, qRgba(v, v, v, alpha(x, y)));
        }
    return image;
}

int opaque(int, int)
{
    return 255;
}

// Levels 20 to 200, never clipped.
int ramp(int x, int y)
{
    return 20 + 2 * (10 * y + x) - (y > 4 ? 20 : 0);
}

struct ClippedCase {
    const char *name;
    std::function<int(int, int)> level;
    std::function<int(int, int)> alpha;
    // Which pixels come out masked that were shown.
    std::function<bool(int, int)> leftOut;
};

bool none(int, int)
{
    return false;
}

class ClippedPixelsCases : public testing::TestWithParam<ClippedCase> {};

TEST_P(ClippedPixelsCases, OnlyThePlateausOfFewClippedPixelsAreLeftOut)
{
    const ClippedCase &c = GetParam();
    const QImage templ = templateOf(c.level, c.alpha);
    const QImage masked = WithClippedPixelsMasked(templ);
    ASSERT_EQ(masked.size(), templ.size());
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) {
            const QRgb before = templ.pixel(x, y);
            const QRgb after = masked.pixel(x, y);
            EXPECT_EQ(qGray(after), qGray(before)) << x << ", " << y;
            const bool leftOut = qAlpha(before) >= MaskAlphaThreshold && c.leftOut(x, y);
            EXPECT_EQ(qAlpha(after), leftOut ? 0 : qAlpha(before)) << x << ", " << y;
        }
}

// A 4 x 4 white highlight in the top left corner: the pixels whose four
// neighbours are white or outside the template.
bool highlight(int x, int y)
{
    return x < 4 && y < 4;
}

INSTANTIATE_TEST_SUITE_P(
    Templates, ClippedPixelsCases,
    testing::Values(
        ClippedCase{"NoneClipped", ramp, opaque, none},
        // The highlight's edge towards the unclipped pixels stays.
        ClippedCase{"AHighlightPlateau", [](int x, int y) { return highlight(x, y) ? 255 : ramp(x, y); }, opaque,
                    [](int x, int y) { return x < 3 && y < 3; }},
        // A 3 x 3 shadow in the bottom right corner too: 25 clipped pixels,
        // a quarter, both left out where flat.
        ClippedCase{"AShadowAndAHighlight",
                    [](int x, int y) { return highlight(x, y) ? 255 : x > 6 && y > 6 ? 0 : ramp(x, y); }, opaque,
                    [](int x, int y) { return (x < 3 && y < 3) || (x > 7 && y > 7); }},
        // Noise that overshot to black now and then still says "dark here".
        ClippedCase{"ScatteredClippedPixels", [](int x, int y) { return (x + 3 * y) % 7 == 0 ? 0 : 30 + x; },
                    opaque, none},
        // A quarter clipped is still a highlight lost; one more pixel is a pattern.
        ClippedCase{"AQuarterClipped", [](int x, int y) { return y < 2 || (y == 2 && x < 5) ? 255 : ramp(x, y); },
                    opaque, [](int x, int y) { return y == 0 || (y == 1 && x < 5); }},
        ClippedCase{"MoreThanAQuarterClipped",
                    [](int x, int y) { return y < 2 || (y == 2 && x < 6) ? 255 : ramp(x, y); }, opaque, none},
        // Black and white only: a silhouette keeps every pixel.
        ClippedCase{"ASilhouette", [](int x, int) { return x < 5 ? 0 : 255; }, opaque, none},
        // The share is of the pixels the alpha shows: 10 clipped of the 30
        // shown is a third, though a tenth of the whole.
        ClippedCase{"MostlyMaskedAlready", [](int x, int y) { return x == 0 ? 255 : ramp(x, y); },
                    [](int x, int) { return x < 3 ? 255 : 0; }, none},
        // A masked neighbour says nothing against the plateau.
        ClippedCase{"APlateauBesideMaskedPixels", [](int x, int y) { return highlight(x, y) ? 255 : ramp(x, y); },
                    [](int x, int y) { return x == 4 && y < 4 ? 0 : 255; },
                    [](int x, int y) { return x < 4 && y < 3; }}),
    [](const testing::TestParamInfo<ClippedCase> &info) { return std::string(info.param.name); });

// Clipped is of the gray level: a pure red is at the edge of one channel's
// range, not of the gray's.
TEST(ClippedPixels, AColourAtTheEdgeOfItsRangeIsNotClipped)
{
    QImage templ(10, 10, QImage::Format_ARGB32);
    templ.fill(qRgba(90, 120, 150, 255));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) {
            templ.setPixel(x, y, qRgba(255, 255, 255, 255));
            templ.setPixel(x + 6, y + 6, qRgba(255, 0, 0, 255));
        }
    const QImage masked = WithClippedPixelsMasked(templ);
    EXPECT_EQ(qAlpha(masked.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(masked.pixel(7, 7)), 255);
}

// A benchmark template brightened by 25 levels: the cup's rim blows out to
// white in 5 % of it. Whole, it correlates higher at a wrong place on the
// smooth rim than at its true one; without the clipped pixels the true
// place stands out.
TEST(ClippedPixels, ABrightenedTemplateFitsItsTruePlaceBestWithoutItsBlownHighlight)
{
    const QImage picture(QStringLiteral(GAMATCH_BENCHMARK_DIR "/pictures/coffee.png"));
    const QImage templ(QStringLiteral(GAMATCH_TEST_DATA_DIR "/coffee_brightened.png"));
    ASSERT_FALSE(picture.isNull() || templ.isNull());
    const ContinuousPlacement truth{369.578, 52.6682, 1.35393, 8.8486};
    const ContinuousPlacement wrong{359.8237, 54.3406, 1.21995, 4.3990};
    InvariantFitness whole(picture, templ, true);
    InvariantFitness withoutClipped(picture, WithClippedPixelsMasked(templ), true);
    EXPECT_LT(whole.correlation(truth), whole.correlation(wrong));
    EXPECT_GT(withoutClipped.correlation(truth), withoutClipped.correlation(wrong) + 0.002);
    EXPECT_GT(withoutClipped.correlation(truth), 0.998);
}

} // namespace
