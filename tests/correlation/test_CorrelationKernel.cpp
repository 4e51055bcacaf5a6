// The correlation summed in vector lanes against the scalar path, its
// reference, on every instruction set this machine runs.
#include "CorrelationKernel.h"
#include "FitnessKernel.h"
#include "PlacedPattern.h"
#include "InvariantFitness.h"

#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

// The kernel's promise, in the header's words.
constexpr double Bound = 1e-9;

constexpr int PictureWidth = 160;
constexpr int PictureHeight = 120;
const ContinuousPlacement Truth{61.37, 40.62, 1.43, -7.3};

enum class Picture { Pattern, Noise, Flat };
enum class Templ { Pattern, Noise, Flat, MaskedPattern };
// Where the template's centre lands: well inside, on an edge (a share of the
// points outside), on a picture corner, or far outside; or, unturned and
// unscaled, on whole coordinates across the edges, so that points land on
// the last column and row exactly.
enum class Region { Inside, LeftEdge, RightEdge, TopEdge, BottomEdge, Corner, Outside, WholeShifts };

struct Case {
    const char *name;
    Picture picture;
    Templ templ;
    int width;
    int height;
    bool tolerant;
    Region region;
};

const Case cases[] = {
    {"PatternInside", Picture::Pattern, Templ::Pattern, 24, 24, false, Region::Inside},
    {"PatternAcrossLeft", Picture::Pattern, Templ::Pattern, 24, 24, false, Region::LeftEdge},
    {"PatternAcrossRight", Picture::Pattern, Templ::Pattern, 24, 24, false, Region::RightEdge},
    {"PatternAcrossTop", Picture::Pattern, Templ::Pattern, 24, 24, false, Region::TopEdge},
    {"PatternAcrossBottom", Picture::Pattern, Templ::Pattern, 24, 24, false, Region::BottomEdge},
    {"PatternAcrossCorners", Picture::Pattern, Templ::Pattern, 24, 24, false, Region::Corner},
    {"PatternWhollyOutside", Picture::Pattern, Templ::Pattern, 24, 24, false, Region::Outside},
    {"PatternOnWholeShifts", Picture::Pattern, Templ::Pattern, 24, 24, false, Region::WholeShifts},
    {"MaskedInside", Picture::Pattern, Templ::MaskedPattern, 24, 24, false, Region::Inside},
    {"MaskedAcrossCorners", Picture::Pattern, Templ::MaskedPattern, 24, 24, false, Region::Corner},
    // Widths that leave a partial vector at the end of the points.
    {"WideNoiseAcrossLeft", Picture::Noise, Templ::Noise, 37, 13, false, Region::LeftEdge},
    {"TallNoiseAcrossBottom", Picture::Noise, Templ::Noise, 5, 29, false, Region::BottomEdge},
    {"TwoPointsOnWholeShifts", Picture::Noise, Templ::Noise, 2, 1, false, Region::WholeShifts},
    {"CornerTolerantInside", Picture::Pattern, Templ::Pattern, 24, 24, true, Region::Inside},
    {"CornerTolerantAcrossRight", Picture::Pattern, Templ::Pattern, 24, 24, true, Region::RightEdge},
    {"CornerTolerantAcrossCorners", Picture::Pattern, Templ::MaskedPattern, 24, 24, true, Region::Corner},
    {"CornerTolerantWideOnWholeShifts", Picture::Noise, Templ::Noise, 31, 9, true, Region::WholeShifts},
    {"FlatPicture", Picture::Flat, Templ::Pattern, 24, 24, true, Region::LeftEdge},
    {"FlatTemplate", Picture::Pattern, Templ::Flat, 24, 24, true, Region::Inside},
};

QImage noise(int width, int height, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> level(0, 255);
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int v = level(random);
            image.setPixel(x, y, qRgb(v, v, v));
        }
    return image;
}

QImage pictureOf(Picture kind)
{
    switch (kind) {
    case Picture::Pattern:
        return grayImage(PictureWidth, PictureHeight, smoothPattern);
    case Picture::Noise:
        return noise(PictureWidth, PictureHeight, 7);
    case Picture::Flat:
        break;
    }
    return grayImage(PictureWidth, PictureHeight, [](double, double) { return 90.0; });
}

QImage templateOf(const Case &c)
{
    switch (c.templ) {
    case Templ::Pattern:
        return placedTemplate(c.width, Truth, smoothPattern);
    case Templ::Noise:
        return noise(c.width, c.height, 11);
    case Templ::Flat:
        return grayImage(c.width, c.height, [](double, double) { return 140.0; });
    case Templ::MaskedPattern:
        break;
    }
    // A masked disc off the centre and a masked column: the unmasked points
    // are no longer rows of equal length.
    QImage templ = placedTemplate(c.width, Truth, smoothPattern);
    for (int y = 0; y < templ.height(); ++y)
        for (int x = 0; x < templ.width(); ++x)
            if (std::hypot(x - 15.0, y - 8.0) < 6.0 || x == 3)
                templ.setPixel(x, y, qRgba(0, 0, 0, 0));
    return templ;
}

// Placements whose template centre lands in the case's region.
std::vector<ContinuousPlacement> placementsFor(const Case &c, int count)
{
    std::mt19937 random(static_cast<unsigned>(c.width * 131 + c.height * 7 + static_cast<int>(c.region)));
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const auto between = [&](double low, double high) { return low + (high - low) * unit(random); };
    const double right = PictureWidth - 1.0;
    const double bottom = PictureHeight - 1.0;
    const double reach = std::max(c.width, c.height);
    std::vector<ContinuousPlacement> placements;
    for (int i = 0; i < count; ++i) {
        const double scale = between(0.6, 1.9);
        const double angle = between(-40.0, 40.0);
        // The edge's own coordinate, give or take a third of the template.
        const double jitter = between(-reach / 3.0, reach / 3.0);
        const double alongX = between(reach * 2.0, right - reach * 2.0);
        const double alongY = between(reach * 2.0, bottom - reach * 2.0);
        double cx = alongX;
        double cy = alongY;
        switch (c.region) {
        case Region::Inside:
            break;
        case Region::LeftEdge:
            cx = jitter;
            break;
        case Region::RightEdge:
            cx = right + jitter;
            break;
        case Region::TopEdge:
            cy = jitter;
            break;
        case Region::BottomEdge:
            cy = bottom + jitter;
            break;
        case Region::Corner:
            cx = (i % 2 ? right : 0.0) + jitter;
            cy = (i / 2 % 2 ? bottom : 0.0) + between(-reach / 3.0, reach / 3.0);
            break;
        case Region::Outside:
            cx = i % 2 ? -3.0 * reach : right + 3.0 * reach;
            break;
        case Region::WholeShifts: {
            // Whole shifts from wholly past the left or top edge to the last
            // column or row.
            const int x = i % (PictureWidth + c.width) - c.width;
            const int y = i * 37 % (PictureHeight + c.height) - c.height;
            placements.push_back({static_cast<double>(x), static_cast<double>(y), 1.0, 0.0});
            continue;
        }
        }
        placements.push_back({cx - c.width / 2.0, cy - c.height / 2.0, scale, angle});
    }
    return placements;
}

bool isEmulated(std::int64_t target)
{
    const std::string name = FitnessKernel::targetName(target);
    return name == "EMU128" || name == "SCALAR";
}

class CorrelationKernelTest : public testing::TestWithParam<Case> {
protected:
    void TearDown() override { FitnessKernel::restrictTargets(0); }
};

TEST_P(CorrelationKernelTest, VectorSumsStayWithinTheBoundOfTheScalarOnEveryTarget)
{
    const Case &c = GetParam();
    InvariantFitness scalar(pictureOf(c.picture), templateOf(c), c.tolerant);
    scalar.setScalarForced(true);
    InvariantFitness vector = scalar;
    vector.setScalarForced(false);
    const std::vector<ContinuousPlacement> placements = placementsFor(c, 400);
    std::vector<double> expected;
    for (const ContinuousPlacement &p : placements)
        expected.push_back(scalar.correlation(p));
    EXPECT_EQ(scalar.vectorCorrelations(), 0u);

    const std::vector<std::int64_t> targets = FitnessKernel::availableTargets();
    ASSERT_FALSE(targets.empty());
    std::uint64_t inLanes = 0;
    for (const std::int64_t target : targets) {
        FitnessKernel::restrictTargets(target);
        ASSERT_EQ(CorrelationKernel::dispatchedTarget(), target);
        for (std::size_t i = 0; i < placements.size(); ++i) {
            const ContinuousPlacement &p = placements[i];
            const double got = vector.correlation(p);
            ASSERT_LE(std::abs(got - expected[i]), Bound * std::max(1.0, std::abs(expected[i])))
                << FitnessKernel::targetName(target) << " at " << p.x << ", " << p.y << ", " << p.scale << ", "
                << p.angleDeg << ": scalar " << expected[i] << ", vector " << got;
            // What the scalar path calls nothing to correlate stays nothing.
            if (expected[i] == 0.0) {
                ASSERT_EQ(got, 0.0) << FitnessKernel::targetName(target) << " at " << p.x << ", " << p.y;
            }
        }
        if (!isEmulated(target))
            inLanes += placements.size();
        // The lanes ran on every target with real vectors, and only there.
        ASSERT_EQ(vector.vectorCorrelations(), inLanes) << FitnessKernel::targetName(target);
    }

    // A comparison where both sides are 0 tests nothing: only the flat and
    // the wholly outside cases may be 0 throughout.
    const auto zeros = std::count(expected.begin(), expected.end(), 0.0);
    if (c.picture == Picture::Flat || c.templ == Templ::Flat || c.region == Region::Outside)
        EXPECT_EQ(zeros, static_cast<long>(expected.size()));
    else
        EXPECT_LT(zeros, static_cast<long>(expected.size()) / 2);
}

INSTANTIATE_TEST_SUITE_P(Placements, CorrelationKernelTest, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<Case> &info) { return std::string(info.param.name); });

TEST(CorrelationKernelSwitchTest, TheFitnessSwitchForcesTheScalarCorrelationToo)
{
    const QImage picture = grayImage(PictureWidth, PictureHeight, smoothPattern);
    const QImage templ = placedTemplate(24, Truth, smoothPattern);
    struct Setting {
        const char *value;
        bool forced;
    };
    const Setting settings[] = {{nullptr, false}, {"", false}, {"0", false}, {"1", true}};
    for (const Setting &s : settings) {
        if (s.value)
            setenv("GAMATCH_SCALAR_FITNESS", s.value, 1);
        else
            unsetenv("GAMATCH_SCALAR_FITNESS");
        InvariantFitness fitness(picture, templ);
        EXPECT_EQ(fitness.scalarForced(), s.forced) << (s.value ? s.value : "unset");
        fitness.correlation(Truth);
        const bool vectorTarget = !isEmulated(CorrelationKernel::dispatchedTarget());
        EXPECT_EQ(fitness.vectorCorrelations(), !s.forced && vectorTarget ? 1u : 0u) << (s.value ? s.value : "unset");
    }
    unsetenv("GAMATCH_SCALAR_FITNESS");
}

} // namespace
