// The fine placement genotype: Gray-coded groups of any width read as a
// continuous placement over the whole picture, scored by the search's
// function, copied with its placement.
#include "FinePlacementGenome.h"

#include "PlacementGenome.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Decoding {
    int bits;
    // One group's genes, the same in all four groups.
    std::vector<int> groupGenes;
    double fraction; // the decoded value over 2^bits - 1
};

class FineDecoding : public ::testing::TestWithParam<Decoding> {};

TEST_P(FineDecoding, GroupsMapToTheirRanges)
{
    const Decoding &d = GetParam();
    FinePlacementSpace space;
    space.bitsPerCoordinate = d.bits;
    space.pictureWidth = 1000.0;
    space.pictureHeight = 500.0;
    ContinuousPlacement scored;
    space.score = [&](const ContinuousPlacement &p) {
        scored = p;
        return 0.25;
    };
    GaContext context(DefaultRandom);
    context.SetGeneLength(space.geneLength());
    FinePlacementGenome genoType(context, space);
    for (int group = 0; group < 4; ++group)
        for (int i = 0; i < d.bits; ++i)
            genoType.FGenes[static_cast<std::size_t>(group * d.bits + i)] = static_cast<std::uint8_t>(d.groupGenes[i]);

    EXPECT_EQ(genoType.Evaluate(), 0.25);
    EXPECT_EQ(genoType.Fitness(), 0.25);
    EXPECT_DOUBLE_EQ(genoType.placement_.x, 1000.0 * d.fraction);
    EXPECT_DOUBLE_EQ(genoType.placement_.y, 500.0 * d.fraction);
    EXPECT_DOUBLE_EQ(genoType.placement_.scale, 1.0 + d.fraction);
    EXPECT_DOUBLE_EQ(genoType.placement_.angleDeg, -15.0 + 30.0 * d.fraction);
    EXPECT_EQ(scored.x, genoType.placement_.x);
}

INSTANTIATE_TEST_SUITE_P(
    Widths, FineDecoding,
    ::testing::Values(Decoding{12, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0.0},
                      // Gray code: a leading 1 alone decodes to all ones.
                      Decoding{12, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 1.0},
                      Decoding{12, {1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 2048.0 / 4095.0},
                      Decoding{10, {0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, 1.0 / 1023.0},
                      Decoding{8, {1, 1, 0, 0, 0, 0, 0, 0}, 128.0 / 255.0}));

struct PoseDecoding {
    PoseRange poses;
    double raw; // the scale's and the angle's group value, of 0 .. 4095
    double scale;
    double angleDeg;
};

class PoseRangeDecoding : public ::testing::TestWithParam<PoseDecoding> {};

TEST_P(PoseRangeDecoding, SpansTheRangeAndWrapsOnlyOnTheFullCircle)
{
    const PoseDecoding &d = GetParam();
    FinePlacementSpace space;
    space.poses = d.poses;
    space.pictureWidth = 100.0;
    space.pictureHeight = 60.0;
    const double raw[4] = {4095.0, 0.0, d.raw, d.raw};
    const ContinuousPlacement placement = space.placementOf(raw);
    EXPECT_EQ(placement.x, 100.0);
    EXPECT_EQ(placement.y, 0.0);
    EXPECT_DOUBLE_EQ(placement.scale, d.scale);
    EXPECT_DOUBLE_EQ(placement.angleDeg, d.angleDeg);
    EXPECT_GT(placement.angleDeg, -180.0);
}

constexpr PoseRange FullCircle{0.25, 1.0, -180.0, 180.0};
constexpr PoseRange LowerHalf{0.5, 4.0, -179.5, 0.0};
constexpr PoseRange UpperEnd{1.0, 2.0, 100.0, 180.0};

INSTANTIATE_TEST_SUITE_P(
    Ranges, PoseRangeDecoding,
    ::testing::Values(PoseDecoding{SearchedPoses, 0.0, 1.0, -15.0}, PoseDecoding{SearchedPoses, 4095.0, 2.0, 15.0},
                      // Every turn: 4096 steps of the circle, -180 read as 180 and
                      // the last step just short of it, 0 halfway.
                      PoseDecoding{FullCircle, 0.0, 0.25, 180.0},
                      PoseDecoding{FullCircle, 1.0, 0.25 + 0.75 / 4095.0, -180.0 + 360.0 / 4096.0},
                      PoseDecoding{FullCircle, 2047.0, 0.25 + 0.75 * 2047.0 / 4095.0, -360.0 / 4096.0},
                      PoseDecoding{FullCircle, 2048.0, 0.25 + 0.75 * 2048.0 / 4095.0, 0.0},
                      PoseDecoding{FullCircle, 4095.0, 1.0, 180.0 - 360.0 / 4096.0},
                      // Part of the circle keeps both ends, and nothing wraps.
                      PoseDecoding{LowerHalf, 0.0, 0.5, -179.5}, PoseDecoding{LowerHalf, 4095.0, 4.0, 0.0},
                      PoseDecoding{UpperEnd, 4095.0, 2.0, 180.0}, PoseDecoding{UpperEnd, 0.0, 1.0, 100.0}));

TEST(FineGenoType, CopyTakesGenesFitnessAndPlacement)
{
    FinePlacementSpace space;
    space.score = [](const ContinuousPlacement &p) { return p.scale - 1.0; };
    space.pictureWidth = 300.0;
    space.pictureHeight = 200.0;
    GaContext context(DefaultRandom);
    context.SetGeneLength(space.geneLength());
    FinePlacementGenome source(context, space);
    FinePlacementGenome target(context, space);
    source.Evaluate();
    EXPECT_EQ(&target.CopyFrom(source), &target);
    EXPECT_EQ(target.FGenes, source.FGenes);
    EXPECT_EQ(target.Fitness(), source.Fitness());
    EXPECT_EQ(target.placement_.x, source.placement_.x);
    EXPECT_EQ(target.placement_.angleDeg, source.placement_.angleDeg);
}

TEST(PlacementOfAGenoType, SignsTheEightBitGenomesAngle)
{
    TGenoTypeMatch match;
    match.FPosX = 14;
    match.FPosY = 137;
    match.FScale = 1.5;
    for (const auto &[stored, expected] : {std::pair{345.0, -15.0}, std::pair{359.5, -0.5}, std::pair{15.0, 15.0}}) {
        match.FAngle = stored;
        const ContinuousPlacement placement = PlacementOf(match);
        EXPECT_EQ(placement.x, 14.0);
        EXPECT_EQ(placement.y, 137.0);
        EXPECT_EQ(placement.scale, 1.5);
        EXPECT_DOUBLE_EQ(placement.angleDeg, expected);
    }
}

} // namespace
