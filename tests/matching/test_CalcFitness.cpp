/*
 * Checks the fitness CalcFitness returns and the sample bytes it leaves in FSample, allowing no
 * tolerance on either. The fixture starts the shared evaluator before a test and finishes it
 * afterwards; load() puts in a picture and a single template at index 0, and CalcFitness then
 * samples the picture under the placed template. FSample and FOutline are overwritten by the next
 * valid evaluation, so tests read or copy them straight after the call they concern. Hand-worked
 * cases pin down rounding, wrapping and the picture's edges, while broad sweeps compare against
 * referenceEvaluation, a slower evaluation written out in this file.
 */
#include "GrayImageBytes.h"
#include "ImgHolder.h"
#include "PlacementGenome.h"
#include "StoredPictures.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <random>
#include <vector>

namespace {

// A gray image given by its darkness bytes, row by row from the top.
QImage darknessImage(int width, int height, std::initializer_list<int> bytes)
{
    QImage image = CreateGrayImage(width, height);
    auto it = bytes.begin();
    // A list shorter than the image leaves the remaining pixels 0, which is white in darkness
    // terms, so {} gives an all-white image. Values beyond width * height are ignored.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.scanLine(y)[x] = static_cast<uchar>(it == bytes.end() ? 0 : *it++);
    return image;
}

// What one evaluation yields. The sample has one value per template pixel, row by row from the
// top, the same order as bytesOf, so the two vectors compare directly.
struct Evaluation {
    std::vector<int> sample;
    double fitness = 0.0;
};

// The evaluation spelled out point by point: TransformPoint, then the
// neighbour table of the picture's edges, then the bilinear formula with
// every operand in long double.
Evaluation referenceEvaluation(const QImage &picture, const QImage &templ, double x, double y, double angleDeg,
                               double scale)
{
    const int w = templ.width();
    const int h = templ.height();
    const int pw = picture.width();
    const int ph = picture.height();
    TRotatePoints outline;
    // The rectangle spans the template's full size, not its pixel centres, so the centre of
    // turning and scaling is (w / 2, h / 2): (2.5, 1.5) for a 5 by 3 template.
    outline.SetRect(TRect{0, 0, w, h});
    outline.UpdateCenter();
    outline.ShiftX = x;
    outline.ShiftY = y;
    outline.Angle = DegToRad(angleDeg);
    outline.Scale = scale;
    auto pic = [&](int px, int py) -> long double { return picture.constScanLine(py)[px]; };

    Evaluation result;
    long long sad = 0;
    for (int r = 0; r < h; ++r) {
        for (int c = 0; c < w; ++c) {
            const TPointEx q = outline.TransformPoint(PointEx(c, r));
            // Truncation goes toward zero, so a coordinate between -1 and 0 gets index 0 and a
            // negative fraction and still passes the bounds test below. A floor would give -1 and
            // sample white there.
            const TPoint i = PointExToPoint(q);
            const double fx = q.X - i.X;
            const double fy = q.Y - i.Y;
            // A point outside the picture keeps this 0 and still counts in the difference sum, so
            // the parts of a template that hang over the edge are compared with white.
            int value = 0;
            if (i.X >= 0 && i.X < pw && i.Y >= 0 && i.Y < ph) {
                // The edge table is not symmetric. In the last column the missing right neighbours
                // repeat the pixel to their left, but in the last row both lower neighbours become
                // p00, even the one below p10. With 80 and 160 in the last row and both fractions
                // 0.5, the upper pair gives 120, the lower pair 80, and the result is 100, not
                // 120.
                const bool lastColumn = i.X == pw - 1;
                const bool lastRow = i.Y == ph - 1;
                const long double p00 = pic(i.X, i.Y);
                long double p10, p01, p11;
                if (!lastColumn && !lastRow) {
                    p10 = pic(i.X + 1, i.Y);
                    p01 = pic(i.X, i.Y + 1);
                    p11 = pic(i.X + 1, i.Y + 1);
                } else if (lastColumn && !lastRow) {
                    p10 = p00;
                    p01 = pic(i.X, i.Y + 1);
                    p11 = p01;
                } else if (!lastColumn && lastRow) {
                    p10 = pic(i.X + 1, i.Y);
                    p01 = p00;
                    p11 = p00;
                } else {
                    p10 = p01 = p11 = p00;
                }
                const long double lfx = fx;
                const long double lfy = fy;
                // Each row's result is rounded to double before the two are blended. This
                // intermediate rounding can decide a tie in the final rounding, so it belongs to
                // the expected result as much as the long double products do.
                const double top = static_cast<double>((1.0L - lfx) * p00 + lfx * p10);
                const double bottom = static_cast<double>((1.0L - lfx) * p01 + lfx * p11);
                // llrintl follows the current rounding mode, by default to nearest with halves
                // going to the even number.
                const long long v = llrintl((1.0L - lfy) * static_cast<long double>(top)
                                            + lfy * static_cast<long double>(bottom));
                // Keeps the low byte instead of clamping. Extrapolated values can leave 0..255:
                // 300 becomes 300 - 256 = 44, and -20 becomes 236.
                value = static_cast<int>(v & 0xFF);
            }
            result.sample.push_back(value);
            sad += std::abs(value - templ.constScanLine(r)[c]);
        }
    }
    // The largest possible difference sum, 255 for each template pixel; the cast comes first so
    // that the product is formed in long long. A 2 by 2 template has n = 1020, so a sum of 510
    // gives fitness 0.5. The template must have at least one pixel, since n is the divisor.
    const long long n = static_cast<long long>(h) * 255 * w;
    result.fitness = static_cast<double>(1.0L - static_cast<long double>(sad) / static_cast<long double>(n));
    return result;
}

// Gives each test a newly started evaluator. PictureNeverSetSamplesWhite depends on this, as it
// sets no picture and expects its added template at index 0.
class CalcFitnessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ImgHolderStart();
        // EvalFitness is read after ImgHolderStart, and the copied pointer is for use only until
        // TearDown.
        eval = EvalFitness;
    }
    void TearDown() override { ImgHolderFinish(); }

    void load(const QImage &picture, const QImage &templ)
    {
        eval->SetPicture(picture);
        // Without clearing, a second load in the same test would append its template, and index 0
        // would still mean the earlier one.
        eval->ClearTemplates();
        eval->AddTemplate(templ);
    }

    // The sample byte of a one-pixel template placed with its pixel at (x, y).
    int samplePoint(double x, double y)
    {
        // The returned fitness is not needed here; the call is made for the byte it writes to
        // FSample. A one-pixel template must have been loaded first.
        eval->CalcFitness(0, x, y, 0.0, 1.0);
        return eval->FSample.constScanLine(0)[0];
    }

    void expectMatchesReference(double x, double y, double angleDeg, double scale)
    {
        // Reads the picture and template back from the evaluator, so both sides work on the same
        // stored bytes whatever was handed to load().
        const Evaluation expected = referenceEvaluation(eval->FGrayPicture, eval->Templates(0), x, y, angleDeg, scale);
        const double fitness = eval->CalcFitness(0, x, y, angleDeg, scale);
        EXPECT_EQ(fitness, expected.fitness) << x << ", " << y << ", " << angleDeg << ", " << scale;
        EXPECT_EQ(bytesOf(eval->FSample), expected.sample) << x << ", " << y << ", " << angleDeg << ", " << scale;
    }

    TEvalFitness *eval = nullptr;
};

// A refused index must leave the outline and sample of the last valid evaluation untouched, not
// just return 0.
TEST_F(CalcFitnessTest, IndexOutsideTheTemplatesGivesZeroAndChangesNothing)
{
    load(darknessImage(6, 5, {9, 80, 200, 31, 4, 77, 120, 250}), darknessImage(3, 2, {1, 2, 3, 4, 5, 6}));
    // A shifted, turned and enlarged placement, so that its outline differs from the 0, 0, 0, 1
    // passed with the bad indexes and an overwrite would show.
    eval->CalcFitness(0, 1.5, 2.0, 10.0, 1.2);
    const TRotatePoints before = eval->FOutline;
    const std::vector<int> sampleBefore = bytesOf(eval->FSample);

    // The nearest invalid index on either side; with one template loaded, these are -1 and 1.
    for (int index : {-1, eval->TemplateCount()}) {
        EXPECT_EQ(eval->CalcFitness(index, 0.0, 0.0, 0.0, 1.0), 0.0) << index;
        EXPECT_EQ(eval->FOutline.ShiftX, before.ShiftX);
        EXPECT_EQ(eval->FOutline.ShiftY, before.ShiftY);
        EXPECT_EQ(eval->FOutline.Angle, before.Angle);
        EXPECT_EQ(eval->FOutline.Scale, before.Scale);
        EXPECT_EQ(eval->FOutline.Center, before.Center);
        EXPECT_EQ(eval->FOutline.SrcPoints, before.SrcPoints);
        EXPECT_EQ(bytesOf(eval->FSample), sampleBefore);
    }
}

TEST_F(CalcFitnessTest, PlainPlacementSamplesTheTopLeftBlock)
{
    const QImage picture = darknessImage(5, 4, {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 130});
    // The template is the picture's own 3 by 2 corner, so the difference sum is 0. The second
    // sampled row starts at 60 because the picture's rows are five wide.
    load(picture, picture.copy(0, 0, 3, 2));
    EXPECT_EQ(eval->CalcFitness(0, 0.0, 0.0, 0.0, 1.0), 1.0);
    EXPECT_EQ(bytesOf(eval->FSample), (std::vector<int>{10, 20, 30, 60, 70, 80}));
}

TEST_F(CalcFitnessTest, TemplateCutFromTheStoredPictureMatchesExactly)
{
    eval->SetPicture(StoredPicture());
    ASSERT_EQ(eval->FPictureWidth, 721);
    ASSERT_EQ(eval->FPictureHeight, 175);
    eval->ClearTemplates();
    eval->AddTemplate(eval->FGrayPicture.copy(0, 0, 32, 32));
    EXPECT_EQ(eval->CalcFitness(0, 0.0, 0.0, 0.0, 1.0), 1.0);
    eval->ClearTemplates();
    eval->AddTemplate(eval->FGrayPicture.copy(300, 100, 32, 32));
    EXPECT_EQ(eval->CalcFitness(0, 300.0, 100.0, 0.0, 1.0), 1.0);
    // One pixel to the right, the stored picture's block must differ somewhere, which shows that
    // the exact match above depends on the position.
    EXPECT_LT(eval->CalcFitness(0, 301.0, 100.0, 0.0, 1.0), 1.0);
}

TEST_F(CalcFitnessTest, StoredTemplateMatchesExactlyAtItsRecordedPlacement)
{
    // Raw values 140, 70, 60 and 200, as data/README.md records them.
    load(StoredPicture(), StoredTemplate());
    TGenoTypeMatch genome;
    genome.FRawX = 140;
    genome.FRawY = 70;
    genome.FRawScale = 60.0;
    genome.FRawAngle = 200.0;
    // Derives FPosX, FPosY, FAngle and FScale from the raw values, so it has to run after all four
    // are set and before any of them is read.
    genome.MapToPlacement();
    ASSERT_EQ(genome.FPosX, 395);
    ASSERT_EQ(genome.FPosY, 48);
    EXPECT_EQ(eval->CalcFitness(0, genome.FPosX, genome.FPosY, genome.FAngle, genome.FScale), 1.0);
    EXPECT_EQ(bytesOf(eval->FSample), bytesOf(eval->Templates(0)));
}

TEST_F(CalcFitnessTest, HalfPixelShiftRoundsHalfToEven)
{
    load(darknessImage(4, 2, {10, 11, 12, 13, 10, 11, 12, 13}), darknessImage(3, 1, {}));
    // Halves go to the even neighbour: 10.5 drops to 10, 11.5 rises to 12 and 12.5 drops to 12.
    // Rounding halves up would give 11, 12 and 13.
    eval->CalcFitness(0, 0.5, 0.0, 0.0, 1.0);
    // 10.5, 11.5 and 12.5.
    EXPECT_EQ(bytesOf(eval->FSample), (std::vector<int>{10, 12, 12}));
}

TEST_F(CalcFitnessTest, PlacementOutsideThePictureSamplesWhite)
{
    // Half the template is black: against white the fitness is exactly 0.5.
    load(darknessImage(6, 5, {200, 200, 200, 200, 200, 200, 200, 200, 200, 200, 200, 200}),
         darknessImage(2, 2, {255, 255, 0, 0}));
    // The whole shifts are the closest that put both pixel columns or rows outside: 6 and 5 are
    // the picture's width and height, and at -2 the second pixel lands on -1, which truncates to
    // -1. At -1.5 it would land on -0.5 and still be sampled.
    const struct {
        double x;
        double y;
    } placements[] = {{6.0, 0.0}, {-2.0, 0.0}, {0.0, 5.0}, {0.0, -2.0}, {1e6, -1e6}, {7.5, 6.25}};
    for (const auto &p : placements) {
        EXPECT_EQ(eval->CalcFitness(0, p.x, p.y, 0.0, 1.0), 0.5) << p.x << ", " << p.y;
        EXPECT_EQ(bytesOf(eval->FSample), std::vector<int>(4, 0)) << p.x << ", " << p.y;
    }
}

// With no picture loaded, no point is inside, so the half-black template scores 0.5 just as it
// does beyond the edges.
TEST_F(CalcFitnessTest, PictureNeverSetSamplesWhite)
{
    eval->AddTemplate(darknessImage(2, 2, {255, 255, 0, 0}));
    EXPECT_EQ(eval->CalcFitness(0, 0.0, 0.0, 0.0, 1.0), 0.5);
    EXPECT_EQ(bytesOf(eval->FSample), std::vector<int>(4, 0));
}

TEST_F(CalcFitnessTest, PointJustLeftOrAboveThePictureExtrapolatesAndWraps)
{
    // Scale 1.5 moves the template's first pixel half a pixel out of the
    // picture; it truncates to 0 and is extrapolated with fraction -0.5:
    // 1.5 * first - 0.5 * second.
    struct Case {
        bool alongX;
        int first;
        int second;
        int expected;
    };
    const Case cases[] = {
        {true, 250, 150, 44},  // 300
        {true, 0, 40, 236},    // -20
        {false, 250, 150, 44}, // 300
        {false, 0, 40, 236},   // -20
        {true, 100, 100, 100},
        {true, 1, 44, 236},    // -20.5, half to even
        {true, 171, 2, 0},     // 255.5 rounds to 256
        {false, 170, 1, 254},  // 254.5
    };
    for (const Case &c : cases) {
        QImage picture = darknessImage(3, 3, {});
        picture.scanLine(0)[0] = static_cast<uchar>(c.first);
        if (c.alongX)
            picture.scanLine(0)[1] = static_cast<uchar>(c.second);
        else
            picture.scanLine(1)[0] = static_cast<uchar>(c.second);
        load(picture, c.alongX ? darknessImage(2, 1, {}) : darknessImage(1, 2, {}));
        // For the 2 by 1 template the centre is (1, 0.5), so scale 1.5 puts pixel (0, 0) at (1 -
        // 1.5, 0.5 - 0.75) = (-0.5, -0.25). The shift of 0.25 brings the other axis to exactly 0,
        // leaving extrapolation along the tested axis alone. The 1 by 2 template mirrors this.
        eval->CalcFitness(0, c.alongX ? 0.0 : 0.25, c.alongX ? 0.25 : 0.0, 0.0, 1.5);
        EXPECT_EQ(int{eval->FSample.constScanLine(0)[0]}, c.expected) << c.first << ", " << c.second;
    }
}

TEST_F(CalcFitnessTest, LastColumnAndLastRowUseTheEdgeNeighbours)
{
    // The picture's rows are 10, 20, 40 and 80, 160, 200, so x = 2 is the last column and y = 1
    // the last row.
    load(darknessImage(3, 2, {10, 20, 40, 80, 160, 200}), darknessImage(1, 1, {}));
    struct Case {
        double x;
        double y;
        int expected;
    };
    const Case cases[] = {
        {0.25, 0.5, 56},  // inside: (12.5 + 100) / 2 = 56.25
        {2.5, 0.5, 120},  // last column: right = itself, diagonal = below
        {2.5, 0.25, 80},  // last column: 0.75 * 40 + 0.25 * 200
        {0.5, 1.5, 100},  // last row: the lower pair is (80, 80), not (80, 160)
        {1.5, 1.5, 170},  // last row: (180 + 160) / 2
        {2.5, 1.5, 200},  // corner
        {2.75, 1.999, 200},
        {3.0, 0.5, 0},    // right edge is outside
        {0.5, 2.0, 0},    // bottom edge is outside
    };
    for (const Case &c : cases)
        EXPECT_EQ(samplePoint(c.x, c.y), c.expected) << c.x << ", " << c.y;
}

TEST_F(CalcFitnessTest, InterpolationFormsProductsInExtendedPrecision)
{
    // In doubles fx * 3 (resp. fy * 5) rounds to a value that moves the
    // sum across the half: the results would be 1 and 0.
    load(darknessImage(2, 2, {1, 3, 1, 3}), darknessImage(1, 1, {}));
    // This x is 0.25 - 2^-54, so the exact sum 1 + 2x is 1.5 - 2^-53, midway between two doubles.
    // Rounded to double once, it becomes 1.5, and 1.5 rounds to the even 2.
    EXPECT_EQ(samplePoint(0x1.ffffffffffffep-3, 0.0), 2);
    load(darknessImage(1, 2, {0, 5}), darknessImage(1, 1, {}));
    // The double 0.1 is slightly more than a tenth, so the extended product with 5 stays just
    // above 0.5 and rounds to 1. A double product would be exactly 0.5 and round to 0.
    EXPECT_EQ(samplePoint(0.0, 0.1), 1);
}

TEST_F(CalcFitnessTest, OutlineHoldsTheLastPlacement)
{
    load(darknessImage(8, 8, {}), darknessImage(5, 3, {}));
    eval->CalcFitness(0, 12.5, -3.0, 30.0, 1.75);
    const TRotatePoints &outline = eval->FOutline;
    EXPECT_EQ(outline.ShiftX, 12.5);
    EXPECT_EQ(outline.ShiftY, -3.0);
    EXPECT_EQ(outline.Angle, DegToRad(30.0));
    EXPECT_EQ(outline.Scale, 1.75);
    EXPECT_EQ(outline.Center, PointEx(2.5, 1.5));
    EXPECT_EQ(outline.Count, 4);
    // The corners stay those of the unplaced template; the placement is held beside them in the
    // shift, angle and scale.
    EXPECT_EQ(outline.SrcPoints, RectCorners(TRect{0, 0, 5, 3}));
    EXPECT_EQ(eval->FSample.size(), QSize(5, 3));
}

TEST_F(CalcFitnessTest, ZeroSizeTemplateGivesZero)
{
    load(darknessImage(4, 4, {}), QImage());
    // The empty template still counts, so index 0 is valid and the zero fitness comes from the
    // template's size, not from the index check.
    ASSERT_EQ(eval->TemplateCount(), 1);
    EXPECT_EQ(eval->CalcFitness(0, 0.0, 0.0, 0.0, 1.0), 0.0);
}

TEST_F(CalcFitnessTest, StoredPicturesMatchTheReferenceAtReachablePlacements)
{
    load(StoredPicture(), StoredTemplate());
    std::mt19937 bytes(7u);
    TGenoTypeMatch genome;
    for (int i = 0; i < 300; ++i) {
        // The fixed seed and one draw per statement give the same 300 placements on each run.
        genome.FRawX = static_cast<int>(bytes() & 0xFF);
        genome.FRawY = static_cast<int>(bytes() & 0xFF);
        genome.FRawScale = static_cast<double>(bytes() & 0xFF);
        genome.FRawAngle = static_cast<double>(bytes() & 0xFF);
        genome.MapToPlacement();
        expectMatchesReference(genome.FPosX, genome.FPosY, genome.FAngle, genome.FScale);
    }
}

TEST_F(CalcFitnessTest, MatchesTheReferenceAnywhereOnAndAroundThePicture)
{
    // Extreme bytes make extrapolated values leave 0..255; an odd template
    // puts the centre on half pixels.
    QImage picture = CreateGrayImage(23, 17);
    // Each picture pixel is 255 with chance 1/3, 0 with chance 1/3 and otherwise a random byte, so
    // neighbouring extremes are common.
    std::mt19937 rng(11u);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.scanLine(y)[x] = static_cast<uchar>(rng() % 3 == 0 ? 255 : rng() % 2 == 0 ? 0 : rng() & 0xFF);
    QImage templ = CreateGrayImage(7, 5);
    for (int y = 0; y < templ.height(); ++y)
        for (int x = 0; x < templ.width(); ++x)
            templ.scanLine(y)[x] = static_cast<uchar>(rng() & 0xFF);
    load(picture, templ);

    // The ranges reach from wholly off one side of the 23 by 17 picture to wholly off the other,
    // and the angles run below 0 and beyond a full turn.
    std::uniform_real_distribution<double> xs(-9.0, 25.0);
    std::uniform_real_distribution<double> ys(-7.0, 19.0);
    std::uniform_real_distribution<double> angles(-40.0, 400.0);
    std::uniform_real_distribution<double> scales(0.25, 3.0);
    for (int i = 0; i < 1500; ++i)
        expectMatchesReference(xs(rng), ys(rng), angles(rng), scales(rng));

    // Whole-pixel and half-pixel positions along every edge.
    const double edgeXs[] = {-7.0, -0.5, -0.25, 0.0, 0.5, 15.5, 16.0, 21.75, 22.0, 22.5, 23.0};
    const double edgeYs[] = {-5.0, -0.5, 0.0, 0.25, 11.5, 12.0, 15.5, 16.0, 16.5, 17.0};
    // 11 x positions, 10 y positions, 4 angles and 3 scales make 1320 placements. Here 16 and 12
    // align the template's far edges with the picture's, 22 and 16 start it on the last column and
    // row, and 23 and 17 start it just outside.
    for (double x : edgeXs)
        for (double y : edgeYs)
            for (double angle : {0.0, 90.0, 345.0, 7.5})
                for (double scale : {1.0, 1.5, 2.0})
                    expectMatchesReference(x, y, angle, scale);
}

TEST_F(CalcFitnessTest, PointsShiftedOntoTheFarEdgesLandExactlyWhereTransformPointPutsThem)
{
    // Sampling is continuous inside the picture, so a placed point one ulp
    // off rarely changes a byte; across the right or bottom edge it always
    // does. Each probe shifts one template pixel, through the outline's own
    // TransformPoint, exactly onto the edge (outside: 0) or one ulp before
    // it (inside: the picture's 77). Pictures of several sizes keep the
    // point and the edge within a factor of two, so the subtraction that
    // chooses the shift is exact.
    auto scaleOf = [](int raw) { return static_cast<double>(raw / 255.0L + 1.0L); };
    struct Placement {
        double angleDeg;
        double scale;
    };
    // At 345 degrees these scales have points where a double product in
    // ScaleAround would move the point by an ulp.
    std::vector<Placement> placements{{345.0, scaleOf(22)}, {345.0, scaleOf(33)}, {345.0, scaleOf(50)}};
    std::mt19937 bytes(5u);
    TGenoTypeMatch genome;
    for (int i = 0; i < 3; ++i) {
        genome.FRawScale = static_cast<double>(bytes() & 0xFF);
        genome.FRawAngle = static_cast<double>(bytes() & 0xFF);
        genome.MapToPlacement();
        placements.push_back({genome.FAngle, genome.FScale});
    }
    // Adds a negative angle and a shrinking scale to the placements above.
    placements.push_back({-123.456, 0.8125});

    int probes = 0;
    for (const int side : {16, 32, 64}) {
        QImage picture = CreateGrayImage(side, side);
        picture.fill(77);
        load(picture, CreateGrayImage(32, 32));
        const double edge = side;
        // The largest double below the edge, so the two targets are adjacent doubles with the edge
        // between them.
        const double beforeEdge = std::nextafter(edge, 0.0);
        for (const Placement &p : placements) {
            TRotatePoints outline;
            outline.SetRect(TRect{0, 0, 32, 32});
            outline.UpdateCenter();
            outline.Angle = DegToRad(p.angleDeg);
            outline.Scale = p.scale;
            for (int r = 0; r < 32; ++r) {
                for (int c = 0; c < 32; ++c) {
                    // No shift has been set on this outline, so q is the turned and scaled point
                    // from which the probe's shift is worked out.
                    const TPointEx q = outline.TransformPoint(PointEx(c, r));
                    for (const bool alongX : {true, false}) {
                        const double moved = alongX ? q.X : q.Y;
                        const double other = alongX ? q.Y : q.X;
                        // Points in the upper half of the picture's range keep target - moved
                        // exact, so adding the shift back gives the target itself. The rest are
                        // left to a picture of another size.
                        if (moved < edge / 2 || moved >= edge)
                            continue;
                        // Brings the other coordinate to within a pixel of the picture's middle,
                        // so that it cannot decide the outcome. With side 16 and other = 5.3, the
                        // shift is 2 and the point lies at 7.3.
                        const double middle = std::trunc(edge / 2 - other);
                        for (const double target : {edge, beforeEdge}) {
                            const double shift = target - moved;
                            eval->CalcFitness(0, alongX ? shift : middle, alongX ? middle : shift, p.angleDeg,
                                              p.scale);
                            // On the edge the index equals the side and is outside. One double
                            // earlier it is side - 1, where interpolating within the uniform
                            // picture gives 77.
                            const int expected = target == edge ? 0 : 77;
                            ASSERT_EQ(int{eval->FSample.constScanLine(r)[c]}, expected)
                                << p.angleDeg << ", " << p.scale << " at (" << c << ", " << r << ")"
                                << (alongX ? " along x" : " along y") << " to " << target;
                            ++probes;
                        }
                    }
                }
            }
        }
    }
    // Points outside the wanted range are skipped, so the loops could pass with hardly a check
    // made. The most they could make is 3 sizes * 7 placements * 1024 pixels * 2 axes * 2 targets
    // = 86016.
    EXPECT_GT(probes, 5000);
}

} // namespace
