// The fine placement genotype: Gray-coded groups of any width read as a
// continuous placement over the whole picture, scored by the search's
// function, copied with its placement.
#include "FinePlacementGenome.h"

#include "PlacementGenome.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// One row of genes with the fraction of the range it must decode to. The first gene is the most
// significant, and groupGenes must hold exactly bits entries.
struct Decoding {
    int bits;
    // One group's genes, the same in all four groups.
    std::vector<int> groupGenes;
    double fraction; // the decoded value over 2^bits - 1
};

class FineDecoding : public ::testing::TestWithParam<Decoding> {};

// Writes the same genes into all four groups, so a single fraction predicts x, y, scale and angle.
// Each has a different range, so a coordinate that used another's range would show.
TEST_P(FineDecoding, GroupsMapToTheirRanges)
{
    const Decoding &d = GetParam();
    FinePlacementSpace space;
    space.bitsPerCoordinate = d.bits;
    space.pictureWidth = 1000.0;
    space.pictureHeight = 500.0;
    ContinuousPlacement scored;
    // Keeps the placement it is handed, so the test can see that the scored placement is the one
    // the genome stores. The constant 0.25 must come back from both Evaluate and Fitness.
    space.score = [&](const ContinuousPlacement &p) {
        scored = p;
        return 0.25;
    };
    GaContext context(DefaultRandom);
    // The gene length follows from the bits per coordinate, so it is taken after those are set and
    // before the genome is built from the context.
    context.SetGeneLength(space.geneLength());
    FinePlacementGenome genoType(context, space);
    for (int group = 0; group < 4; ++group)
        for (int i = 0; i < d.bits; ++i)
            genoType.FGenes[static_cast<std::size_t>(group * d.bits + i)] = static_cast<std::uint8_t>(d.groupGenes[i]);

    EXPECT_EQ(genoType.Evaluate(), 0.25);
    EXPECT_EQ(genoType.Fitness(), 0.25);
    // For genes 1, 1, 0 and so on, each bit is the exclusive or of the genes so far: 1, 0, 0 and
    // so on, which is 2048. Of 4095 that puts x at about 500.12.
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

// The target is never evaluated itself, so a matching fitness and placement can only have come
// from the copy.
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
    // Stored angles run upwards from 0, and those past the half circle are read as negative turns:
    // 345 - 360 is -15, while 15 stays as it is.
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
