#include "ClippedPixels.h"
#include "RobustFitness.h"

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
    bool leftOut;
};

class ClippedPixelsCases : public testing::TestWithParam<ClippedCase> {};

TEST_P(ClippedPixelsCases, ClippedPixelsAreLeftOutOnlyWhenFew)
{
    const ClippedCase &c = GetParam();
    const QImage templ = templateOf(c.level, c.alpha);
    const QImage masked = WithClippedPixelsMasked(templ);
    ASSERT_EQ(masked.size(), templ.size());
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) {
            const QRgb before = templ.pixel(x, y);
            const QRgb after = masked.pixel(x, y);
            const int gray = GrayLevelOf(before);
            const bool clipped = gray == 0 || gray == 255;
            EXPECT_EQ(qGray(after), qGray(before)) << x << ", " << y;
            const int expectedAlpha = c.leftOut && clipped ? 0 : qAlpha(before);
            EXPECT_EQ(qAlpha(after), expectedAlpha) << x << ", " << y;
        }
}

INSTANTIATE_TEST_SUITE_P(
    Templates, ClippedPixelsCases,
    testing::Values(
        ClippedCase{"NoneClipped", ramp, opaque, false},
        // A blown highlight (15 white pixels) and a crushed shadow (5 black).
        ClippedCase{"AHighlightAndAShadow",
                    [](int x, int y) {
                        return y < 1 || (y == 1 && x < 5) ? 255 : (y == 9 && x < 5) ? 0 : ramp(x, y);
                    },
                    opaque, true},
        // A quarter clipped is still a highlight lost; one more pixel is a pattern.
        ClippedCase{"AQuarterClipped", [](int x, int y) { return y < 2 || (y == 2 && x < 5) ? 255 : ramp(x, y); },
                    opaque, true},
        ClippedCase{"MoreThanAQuarterClipped",
                    [](int x, int y) { return y < 2 || (y == 2 && x < 6) ? 255 : ramp(x, y); }, opaque, false},
        // Black and white only: a silhouette keeps every pixel.
        ClippedCase{"ASilhouette", [](int x, int) { return x < 5 ? 0 : 255; }, opaque, false},
        // The share is of the pixels the alpha shows: 10 clipped of the 30
        // shown is a third, though a tenth of the whole.
        ClippedCase{"MostlyMaskedAlready", [](int x, int y) { return x == 0 ? 255 : ramp(x, y); },
                    [](int x, int) { return x < 3 ? 255 : 0; }, false},
        ClippedCase{"AMaskedClippedPixelDoesNotCount",
                    [](int x, int y) { return x == 0 ? 255 : ramp(x, y); },
                    [](int x, int y) { return x == 0 && y < 5 ? 255 : (x == 0 ? 0 : 255); }, true}),
    [](const testing::TestParamInfo<ClippedCase> &info) { return std::string(info.param.name); });

TEST(ClippedPixels, AColourAtTheEdgeOfItsRangeIsNotClipped)
{
    QImage templ(4, 4, QImage::Format_ARGB32);
    templ.fill(qRgba(90, 120, 150, 255));
    templ.setPixel(0, 0, qRgba(255, 0, 0, 255));
    templ.setPixel(1, 0, qRgba(255, 255, 255, 255));
    const QImage masked = WithClippedPixelsMasked(templ);
    EXPECT_EQ(qAlpha(masked.pixel(0, 0)), 255);
    EXPECT_EQ(qAlpha(masked.pixel(1, 0)), 0);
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
