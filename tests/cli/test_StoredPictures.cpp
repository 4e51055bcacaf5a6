// The two stored pictures: their size and file form, and the template being
// the picture's own sample at its recorded placement, which a genome reaches.
#include "ImgHolder.h"
#include "PlacementGenome.h"
#include "StoredPictures.h"

#include <QByteArray>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// The template's recorded raw values and placement (data/README.md).
constexpr int RawX = 140;
constexpr int RawY = 70;
constexpr int RawScale = 60;
constexpr int RawAngle = 200;
constexpr int PosX = 395;
constexpr int PosY = 48;
// Equals 1 + 60/255 for the raw value 60. All 17 digits are needed, because the tests compare this
// double and the angle exactly.
constexpr double Scale = 1.2352941176470589;
// Equals -15 + 30 * 200/255 for the raw value 200.
constexpr double Angle = 8.5294117647058822;

// Starts at the highest byte: for a width of 721, stored as 209 then 2, value becomes 2 and then 2
// * 256 + 209. The cast matters where char is signed, as 209 would otherwise count as -47. A
// negative field comes out as a large positive number.
std::int64_t littleEndian(const QByteArray &bytes, int offset, int size)
{
    std::int64_t value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = value * 256 + static_cast<std::uint8_t>(bytes.at(offset + i));
    return value;
}

struct StoredFileCase {
    const char *resource;
    int width;
    int height;
};

class StoredFileTest : public testing::TestWithParam<StoredFileCase> {};

TEST_P(StoredFileTest, IsPlainBottomUp24BitBmpOfItsSize)
{
    const StoredFileCase &c = GetParam();
    QFile file(c.resource);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The 14-byte file header and the 40-byte info header must be there before the fields are
    // read, since at() may not go past the end.
    ASSERT_GE(bytes.size(), 54);
    EXPECT_TRUE(bytes.startsWith("BM"));
    EXPECT_EQ(littleEndian(bytes, 14, 4), 40) << "BITMAPINFOHEADER";
    EXPECT_EQ(littleEndian(bytes, 18, 4), c.width);
    EXPECT_EQ(littleEndian(bytes, 22, 4), c.height) << "a positive height stores rows bottom-up";
    EXPECT_EQ(littleEndian(bytes, 28, 2), 24);
    EXPECT_EQ(littleEndian(bytes, 30, 4), 0) << "uncompressed";
    EXPECT_EQ(littleEndian(bytes, 46, 4), 0) << "no colour table";
    EXPECT_EQ(littleEndian(bytes, 10, 4), 54) << "pixels follow the headers at once";
    // Rows are padded to a multiple of 4 bytes: 721 pixels take 2163 bytes, padded to 2164, while
    // the template's 96 need no padding.
    const int rowBytes = (3 * c.width + 3) / 4 * 4;
    EXPECT_EQ(bytes.size(), 54 + rowBytes * c.height);
}

INSTANTIATE_TEST_SUITE_P(Pictures, StoredFileTest,
                         testing::Values(StoredFileCase{":/pictures/picture.bmp", 721, 175},
                                         StoredFileCase{":/pictures/template.bmp", 32, 32}));

class StoredTemplateTest : public testing::Test {
protected:
    void SetUp() override
    {
        evaluator.SetPicture(StoredPicture());
        // Clearing first makes the stored template number 0, the index the tests pass to
        // CalcFitness.
        evaluator.ClearTemplates();
        evaluator.AddTemplate(StoredTemplate());
        evaluator.PrepareTemplates();
    }

    TEvalFitness evaluator;
};

TEST_F(StoredTemplateTest, RawValuesMapToTheRecordedPlacement)
{
    TGenoTypeMatch placement(DefaultGa, &evaluator);
    placement.FRawX = RawX;
    placement.FRawY = RawY;
    placement.FRawScale = RawScale;
    placement.FRawAngle = RawAngle;
    placement.MapToPlacement();
    EXPECT_EQ(placement.FPosX, PosX);
    EXPECT_EQ(placement.FPosY, PosY);
    EXPECT_EQ(placement.FScale, Scale);
    EXPECT_EQ(placement.FAngle, Angle);
}

TEST_F(StoredTemplateTest, FitnessIsExactlyOneAtTheRecordedPlacement)
{
    // The angle comes before the scale in this call, the reverse of the raw values' order.
    EXPECT_EQ(evaluator.CalcFitness(0, PosX, PosY, Angle, Scale), 1.0);
}

TEST_F(StoredTemplateTest, GenomeOfTheRawValuesEvaluatesToExactlyOne)
{
    // Each raw value Gray-coded, most significant bit first, as DecodeGenes reads it.
    TGenoTypeMatch genome(DefaultGa, &evaluator);
    const int raw[4] = {RawX, RawY, RawScale, RawAngle};
    for (int group = 0; group < 4; ++group) {
        // For 140, binary 10001100, the XOR with 01000110 gives 11001010, whose bits fill genes 0
        // to 7 from the left.
        const int gray = raw[group] ^ (raw[group] >> 1);
        for (int bit = 0; bit < 8; ++bit)
            genome.FGenes[8 * group + bit] = static_cast<std::uint8_t>((gray >> (7 - bit)) & 1);
    }
    EXPECT_EQ(genome.Evaluate(), 1.0);
    // Evaluate has to run first, as it fills the raw fields from the genes.
    EXPECT_EQ(genome.FRawX, RawX);
    EXPECT_EQ(genome.FRawAngle, RawAngle);
}

TEST_F(StoredTemplateTest, NeighbouringPlacementsDoNotMatchExactly)
{
    // The template is a real feature of the picture, not a flat patch that
    // matches anywhere: one step of any gene group loses the exact match.
    struct Step {
        int dx;
        int dy;
        double scale;
        double angle;
    };
    // The changed scale and angle are those of raw values 61 and 201: 1 + 61/255 and -15 + 30 *
    // 201/255.
    const Step steps[] = {{3, 0, Scale, Angle}, {0, 1, Scale, Angle}, {0, 0, 1.2392156862745098, Angle},
                          {0, 0, Scale, 8.6470588235294112}};
    for (const Step &s : steps)
        EXPECT_LT(evaluator.CalcFitness(0, PosX + s.dx, PosY + s.dy, s.angle, s.scale), 1.0)
            << s.dx << " " << s.dy << " " << s.scale << " " << s.angle;
}

} // namespace
