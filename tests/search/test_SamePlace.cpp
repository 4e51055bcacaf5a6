// When two placements are one place, in the placed template's own units:
// each notion gives the same verdict at scale 0.25, 1 and 4.
#include "SamePlace.h"

#include <gtest/gtest.h>

namespace {

constexpr TemplateSize Template{40, 24};

struct PairCase {
    const char *name;
    // The second placement's centre, in shares of the placed template's
    // shorter side from the first's; its scale as a share of the first's;
    // its turn in degrees.
    double dx;
    double dy;
    double scaleShare;
    double turnDeg;
    bool sameSpot;
    bool nearSpot;
    bool sameInstance;
};

class SamePlaceAtEveryScale : public ::testing::TestWithParam<double> {};

TEST_P(SamePlaceAtEveryScale, MeansTheSameInTheTemplatesOwnUnits)
{
    const PairCase cases[] = {
        {"the same placement", 0.0, 0.0, 1.0, 0.0, true, true, true},
        {"a twentieth of the side apart", 0.05, 0.0, 1.0, 0.0, true, true, true},
        {"a fifth of the side apart", 0.0, 0.2, 1.0, 0.0, false, true, true},
        {"half the side apart", 0.0, 0.5, 1.0, 0.0, false, false, true},
        {"a whole side apart, touching", 0.0, 1.0, 1.0, 0.0, false, false, false},
        {"5 % larger", 0.0, 0.0, 1.05, 0.0, true, true, true},
        {"15 % larger", 0.0, 0.0, 1.15, 0.0, false, true, true},
        {"turned 3 degrees", 0.0, 0.0, 1.0, 3.0, true, true, true},
        {"turned 6 degrees", 0.0, 0.0, 1.0, 6.0, false, true, true},
    };
    const double scale = GetParam();
    const double side = Template.shorterSide() * scale;
    const ContinuousPlacement first{300.0, 200.0, scale, 10.0};
    for (const PairCase &c : cases) {
        const ContinuousPlacement second{first.x + c.dx * side, first.y + c.dy * side, scale * c.scaleShare,
                                         first.angleDeg + c.turnDeg};
        EXPECT_EQ(SameSpot(first, second, Template), c.sameSpot) << c.name;
        EXPECT_EQ(SameSpot(second, first, Template), c.sameSpot) << c.name << ", the other way";
        EXPECT_EQ(NearSpot(second, first, Template), c.nearSpot) << c.name;
        EXPECT_EQ(SameInstance(first, second, Template), c.sameInstance) << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Scales, SamePlaceAtEveryScale, ::testing::Values(0.25, 1.0, 4.0));

// Angles compare the short way round.
TEST(SamePlace, TurnsThroughHalfATurnAreClose)
{
    EXPECT_TRUE(SameSpot({0.0, 0.0, 1.0, 179.0}, {0.0, 0.0, 1.0, -179.0}, Template));
    EXPECT_FALSE(SameSpot({0.0, 0.0, 1.0, 0.0}, {0.0, 0.0, 1.0, 180.0}, Template));
}

} // namespace
