/*
 * Follows a TGenoTypeMatch from its genes to its fitness. Four groups of eight Gray-coded genes
 * decode to raw values 0 to 255 for x, y, scale and angle, and these map to a placement. The
 * mapping takes the picture size from the global EvalFitness, so the fixture creates that and
 * gives it a picture before each test. DecodeGenes must run before MapToPlacement, which reads the
 * raw fields; Evaluate goes the whole way and stores the fitness.
 */
#include "PlacementGenome.h"

#include "ImgHolder.h"

#include <gtest/gtest.h>

#include <array>

namespace {

// Writes `value` Gray-coded into genes 8 * group .. 8 * group + 7, most
// significant bit first.
void setGroup(TGenoType &genome, int group, int value)
{
    // Gray code makes neighbouring values differ in one gene. The value 5, binary 101, becomes 101
    // ^ 010 = 111, so the last three genes of the group are set. Values must lie in 0 to 255, as
    // higher bits are lost.
    const int gray = value ^ (value >> 1);
    for (int bit = 0; bit < 8; ++bit)
        genome.FGenes[static_cast<std::size_t>(8 * group + bit)] = static_cast<std::uint8_t>((gray >> (7 - bit)) & 1);
}

void setRaw(TGenoType &genome, int x, int y, int scale, int angle)
{
    setGroup(genome, 0, x);
    setGroup(genome, 1, y);
    setGroup(genome, 2, scale);
    setGroup(genome, 3, angle);
}

// The mapping of the raw scale and angle, written out in long double.
double expectedScale(int raw)
{
    // The tests compare this for exact equality, so the steps stay in long double and are rounded
    // to double once, at the end.
    return static_cast<double>(static_cast<long double>(ScaleMax - ScaleMin) * raw / 255.0L + ScaleMin);
}

double expectedAngle(int raw)
{
    // Rounded to double before the turn by 360 and once more after it; the exact comparisons
    // depend on this order. Raw 0 gives -15 and so 345, raw 255 gives 15.
    double angle = static_cast<double>(static_cast<long double>(AngleRange) * raw / 255.0L - AngleRange / 2.0L);
    if (angle < 0)
        angle = static_cast<double>(static_cast<long double>(angle) + 360.0L);
    return angle;
}

class PlacementGenomeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ImgHolderStart();
        // Unequal width and height make a mix-up of the two axes visible in the positions.
        EvalFitness->SetPicture(CreateGrayImage(721, 175));
    }
    void TearDown() override { ImgHolderFinish(); }

    TGenoTypeMatch genome;
};

TEST_F(PlacementGenomeTest, RawValuesMapToPlacementsOfTheStoredPictureSize)
{
    struct Case {
        int raw;
        int posX;
        int posY;
        double scaleNear;
        double angleNear;
    };
    // Positions are raw * size / 255 with the fraction cut off: raw 2 gives 2 * 721 / 255 = 5.65,
    // so 5. Raw 255 reaches the full width 721, one past the last pixel column.
    const Case cases[] = {
        {0, 0, 0, 1.0, 345.0},
        {1, 2, 0, 1.00392, 345.11764},
        {2, 5, 1, 1.00784, 345.23529},
        {127, 359, 87, 1.49803, 359.94117},
        {128, 361, 87, 1.50196, 0.05882},
        {254, 718, 174, 1.99607, 14.88235},
        {255, 721, 175, 2.0, 15.0},
    };
    for (const Case &c : cases) {
        setRaw(genome, c.raw, c.raw, c.raw, c.raw);
        genome.DecodeGenes();
        EXPECT_EQ(genome.FRawX, c.raw);
        EXPECT_EQ(genome.FRawY, c.raw);
        EXPECT_EQ(genome.FRawScale, c.raw);
        EXPECT_EQ(genome.FRawAngle, c.raw);
        genome.MapToPlacement();
        EXPECT_EQ(genome.FPosX, c.posX) << c.raw;
        EXPECT_EQ(genome.FPosY, c.posY) << c.raw;
        EXPECT_EQ(genome.FScale, expectedScale(c.raw)) << c.raw;
        EXPECT_EQ(genome.FAngle, expectedAngle(c.raw)) << c.raw;
        // The literals check the helper formulas themselves, which use the same constants as the
        // mapping.
        EXPECT_NEAR(genome.FScale, c.scaleNear, 1e-5) << c.raw;
        EXPECT_NEAR(genome.FAngle, c.angleNear, 1e-5) << c.raw;
    }
    EXPECT_EQ(genome.FScale, 2.0);
    EXPECT_EQ(genome.FAngle, 15.0);
}

TEST_F(PlacementGenomeTest, EachGroupReadsItsOwnGenes)
{
    // Four different values reveal swapped groups. They map to x = 5 * 721 / 255 = 14.1 and y =
    // 200 * 175 / 255 = 137.3, both cut to whole pixels.
    setRaw(genome, 5, 200, 128, 0);
    genome.DecodeGenes();
    genome.MapToPlacement();
    EXPECT_EQ(genome.FRawX, 5);
    EXPECT_EQ(genome.FRawY, 200);
    EXPECT_EQ(genome.FRawScale, 128.0);
    EXPECT_EQ(genome.FRawAngle, 0.0);
    EXPECT_EQ(genome.FPosX, 14);
    EXPECT_EQ(genome.FPosY, 137);
    EXPECT_EQ(genome.FScale, expectedScale(128));
    EXPECT_EQ(genome.FAngle, 345.0);
}

TEST_F(PlacementGenomeTest, GenesAreGrayCodedMostSignificantFirst)
{
    struct Case {
        std::array<std::uint8_t, 8> genes;
        int raw;
        int posX;
    };
    // Each decoded bit is its gene XOR the decoded bit before it, so a lone leading 1 carries
    // through to 255, while 1, 1, 0 and so on gives 128. The codes of 127 and 128 differ in the
    // first gene only.
    const Case cases[] = {
        {{1, 0, 0, 0, 0, 0, 0, 0}, 255, 721},
        {{1, 1, 0, 0, 0, 0, 0, 0}, 128, 361},
        {{0, 0, 0, 0, 0, 0, 0, 1}, 1, 2},
        {{0, 0, 0, 0, 0, 0, 1, 1}, 2, 5},
        {{0, 1, 0, 0, 0, 0, 0, 0}, 127, 359},
    };
    for (const Case &c : cases) {
        genome.FGenes.fill(0);
        for (int i = 0; i < 8; ++i)
            genome.FGenes[static_cast<std::size_t>(i)] = c.genes[static_cast<std::size_t>(i)];
        genome.DecodeGenes();
        genome.MapToPlacement();
        EXPECT_EQ(genome.FRawX, c.raw);
        EXPECT_EQ(genome.FPosX, c.posX);
        EXPECT_EQ(genome.FRawY, 0);
    }
}

TEST_F(PlacementGenomeTest, AllZeroGenesPlaceAtOriginTurnedBy345)
{
    // A blank template on a blank picture counts as a perfect match, 1.0. The fitness is preset to
    // -1 so that a result which Evaluate returned but did not store would show.
    EvalFitness->AddTemplate(CreateGrayImage(32, 32));
    genome.FGenes.fill(0);
    genome.FFitness = -1.0;
    const double fitness = genome.Evaluate();
    EXPECT_EQ(genome.FPosX, 0);
    EXPECT_EQ(genome.FPosY, 0);
    EXPECT_EQ(genome.FScale, 1.0);
    EXPECT_EQ(genome.FAngle, 345.0);
    EXPECT_EQ(fitness, 1.0);
    EXPECT_EQ(genome.Fitness(), 1.0);
}

TEST_F(PlacementGenomeTest, NoGenomeGivesTheAngleZero)
{
    for (int raw = 0; raw < 256; ++raw) {
        // Set directly, without genes. Angle zero would need raw 127.5; the nearest whole values,
        // 127 and 128, give about 359.94 and 0.06.
        genome.FRawAngle = raw;
        genome.MapToPlacement();
        EXPECT_NE(genome.FAngle, 0.0) << raw;
        EXPECT_TRUE((genome.FAngle >= 345.0 && genome.FAngle < 360.0) || (genome.FAngle > 0.0 && genome.FAngle <= 15.0))
            << raw << ": " << genome.FAngle;
    }
}

TEST_F(PlacementGenomeTest, EvaluateTakesTheFitnessOfTemplateZero)
{
    QImage picture = CreateGrayImage(721, 175);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.scanLine(y)[x] = static_cast<uchar>((x * 7 + y * 13) & 0xFF);
    EvalFitness->SetPicture(picture);
    // Cut out at 14, 137, the position the genes below map to. The blank second template serves as
    // a contrast.
    EvalFitness->AddTemplate(picture.copy(14, 137, 32, 32));
    EvalFitness->AddTemplate(CreateGrayImage(32, 32));

    setRaw(genome, 5, 200, 128, 0);
    const double fitness = genome.Evaluate();
    const double expected = EvalFitness->CalcFitness(0, 14.0, 137.0, 345.0, expectedScale(128));
    EXPECT_EQ(fitness, expected);
    EXPECT_EQ(genome.Fitness(), expected);
    // Without this difference the equality above could not tell which template Evaluate had
    // scored.
    EXPECT_NE(EvalFitness->CalcFitness(1, 14.0, 137.0, 345.0, expectedScale(128)), expected);
}

TEST_F(PlacementGenomeTest, WithoutPictureThePositionIsOrigin)
{
    // A null image has size 0 x 0, so even raw 255 maps to position 0.
    EvalFitness->SetPicture(QImage());
    setRaw(genome, 255, 255, 0, 0);
    genome.DecodeGenes();
    genome.MapToPlacement();
    EXPECT_EQ(genome.FPosX, 0);
    EXPECT_EQ(genome.FPosY, 0);
}

TEST_F(PlacementGenomeTest, ToTextShowsRawValuesThenPlacementAndFitness)
{
    setRaw(genome, 5, 200, 128, 0);
    genome.DecodeGenes();
    genome.MapToPlacement();
    genome.FFitness = 0.5;
    // Coordinates are padded to three places and the other numbers rounded to two decimals, so the
    // scale 1.50196 reads 1.50.
    EXPECT_EQ(genome.ToText(),
              "[XY]:  5,200; [RT]:128.00; [AG]:0.00;[XYR]: 14,137; [RTR]:1.50; [AGR]:345.00; [FT]:0.50;");
}

TEST_F(PlacementGenomeTest, CopyFromCopiesEverythingButDecodedBitsAndReturnsTheTarget)
{
    TGenoTypeMatch source;
    // Sets every third gene, starting at index 1. The fields below get differing values, so that
    // one copied into another's place is noticed.
    for (std::size_t i = 0; i < source.FGenes.size(); ++i)
        source.FGenes[i] = static_cast<std::uint8_t>((i * 5 + 1) % 3 == 0);
    source.FFitness = 0.75;
    source.FRawX = 1;
    source.FRawY = 2;
    source.FRawScale = 3.0;
    source.FRawAngle = 4.0;
    source.FPosX = 5;
    source.FPosY = 6;
    source.FScale = 1.25;
    source.FAngle = 350.5;
    source.FDecoded.fill(1);
    // Source and target start with different decoded bits; the target's must still be zero after
    // the copy.
    genome.FDecoded.fill(0);

    TGenoType &result = genome.CopyFrom(source);
    EXPECT_EQ(&result, &genome);
    EXPECT_EQ(genome.FGenes, source.FGenes);
    EXPECT_EQ(genome.Fitness(), 0.75);
    EXPECT_EQ(genome.FRawX, 1);
    EXPECT_EQ(genome.FRawY, 2);
    EXPECT_EQ(genome.FRawScale, 3.0);
    EXPECT_EQ(genome.FRawAngle, 4.0);
    EXPECT_EQ(genome.FPosX, 5);
    EXPECT_EQ(genome.FPosY, 6);
    EXPECT_EQ(genome.FScale, 1.25);
    EXPECT_EQ(genome.FAngle, 350.5);
    EXPECT_EQ(genome.FDecoded, (std::array<std::uint8_t, MaxGeneLength>{}));
}

} // namespace
