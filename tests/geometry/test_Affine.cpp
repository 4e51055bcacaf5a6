/*
 * Pins the outline geometry down to exact coordinates and drawn pixels. The point helpers are
 * tested alone first, then through TRotatePoints, which takes source corners through rotation,
 * scaling and shift into DstPoints and their truncated copy DstIntPoints. A caller sets the
 * points, calls UpdateCenter if the figure should turn about its own middle, sets angle, scale and
 * shift, and then calls Transform. Results are compared bit for bit where extended precision
 * decides the last digits, and with a tolerance where sine and cosine are inexact. The last group
 * draws on a small image and reads pixels back.
 */
#include "Affine.h"

#include <QColor>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

TEST(PointExToPoint, TruncatesTowardZero)
{
    struct Case {
        TPointEx in;
        TPoint out;
    };
    // The first three cases tell truncation from floor and from rounding: -1.2 must give -1 where
    // floor gives -2, and 15.999 must give 15 where rounding gives 16.
    const Case cases[] = {
        {{2.9, -0.7}, {2, 0}},
        {{-1.2, 15.999}, {-1, 15}},
        {{-0.5, 3.7}, {0, 3}},
        {{-2.0, 7.0}, {-2, 7}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PointExToPoint(c.in), c.out) << c.in.X << ", " << c.in.Y;
}

TEST(Centroid, EmptyArrayGivesOrigin)
{
    // A mean over no points would divide by zero, so the origin is the agreed result.
    EXPECT_EQ(Centroid({}), PointExZero());
}

TEST(Centroid, SinglePointIsItself)
{
    EXPECT_EQ(Centroid({PointEx(-3.25, 7.5)}), PointEx(-3.25, 7.5));
}

TEST(Centroid, RectangleCornersGiveItsMiddle)
{
    EXPECT_EQ(Centroid(RectCorners(TRect{0, 0, 32, 32})), PointEx(16.0, 16.0));
    // The right and bottom edges count as given, not less one: (0 + 0 + 33 + 33) / 4 is 16.5.
    EXPECT_EQ(Centroid(RectCorners(TRect{0, 0, 33, 33})), PointEx(16.5, 16.5));
    EXPECT_EQ(Centroid(RectCorners(TRect{0, 0, 5, 3})), PointEx(2.5, 1.5));
}

TEST(Centroid, SumsInExtendedPrecision)
{
    // 1e16 + 1 is exact in long double but not in double, where the 1 is lost.
    const TPointEx c = Centroid({PointEx(1e16, 0), PointEx(1, 0), PointEx(-1e16, 0)});
    // The order of the points matters: 1 is added to a partial sum of 1e16. Kept, it leaves a sum
    // of 1 and a mean of 1/3; lost, the mean would be 0.
    EXPECT_EQ(c.X, 1.0 / 3.0);
}

TEST(RectCorners, RunDownLeftAlongBottomUpRight)
{
    // Later tests index corners by this order: 2 is the bottom right and 3 the top right.
    const TPointExArray expected{PointEx(0, 0), PointEx(0, 32), PointEx(32, 32), PointEx(32, 0)};
    EXPECT_EQ(RectCorners(TRect{0, 0, 32, 32}), expected);
    // Four different edge values make a swap of left and top, or of right and bottom, visible.
    const TPointExArray offset{PointEx(3, 4), PointEx(3, 9), PointEx(8, 9), PointEx(8, 4)};
    EXPECT_EQ(RectCorners(TRect{3, 4, 8, 9}), offset);
}

TEST(DegToRad, GivesTheDoubleNearestToTheExactValue)
{
    // 15 degrees is one where deg * (M_PI / 180) in doubles misses by one ulp.
    struct Case {
        double deg;
        double rad;
    };
    // Hexadecimal literals fix every bit of the expected double, since the comparison below has no
    // tolerance.
    const Case cases[] = {
        {0.0, 0.0},
        {15.0, 0x1.0c152382d7366p-2},
        {30.0, 0x1.0c152382d7366p-1},
        {90.0, std::numbers::pi / 2},
        {-90.0, -std::numbers::pi / 2},
        {180.0, std::numbers::pi},
        {345.0, 0x1.815e630c155e2p+2},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DegToRad(c.deg), c.rad) << c.deg;
}

TEST(RotateAround, PositiveAngleTurnsClockwiseOnScreen)
{
    // sin and cos of these angles are inexact, so only near equality holds.
    struct Case {
        double angle;
        TPointEx expected;
    };
    const double pi = std::numbers::pi;
    // With y growing downward, a quarter turn takes (26, 16), right of the centre, to (16, 26),
    // below it. Turns of 3 * pi / 2 and -pi / 2 must end at the same place.
    const Case cases[] = {
        {pi / 2, {16, 26}},
        {pi, {6, 16}},
        {3 * pi / 2, {16, 6}},
        {-pi / 2, {16, 6}},
    };
    for (const Case &c : cases) {
        const TPointEx p = RotateAround(PointEx(26, 16), PointEx(16, 16), c.angle);
        EXPECT_NEAR(p.X, c.expected.X, 1e-12) << c.angle;
        EXPECT_NEAR(p.Y, c.expected.Y, 1e-12) << c.angle;
    }
    // Sine 0 and cosine 1 are exact, so here equality can be strict.
    EXPECT_EQ(RotateAround(PointEx(26, 16), PointEx(16, 16), 0.0), PointEx(26, 16));
}

TEST(RotateAround, UsesExtendedSineAndCosine)
{
    // With double sin and cos the X coordinate ends two ulps higher.
    const TPointEx p = RotateAround(PointEx(5, 21), PointEx(16, 16), DegToRad(-15.0));
    EXPECT_EQ(p, PointEx(0x1.aacf70a79eb5p+2, 0x1.7ad383068a2fcp+4));
}

TEST(ScaleAround, RoundsTheExtendedProduct)
{
    // A product the genome's scales really form: through long double it
    // rounds to ...644, directly in double to ...645.
    const double factor = static_cast<double>(5.0L / 255.0L + 1.0L);
    // Scaling about the origin leaves the centre's subtraction and addition without effect, so the
    // last bit comes from the product alone.
    const TPointEx p = ScaleAround(PointEx(0x1.a7dba0f6853bp+2, 0), PointExZero(), factor);
    EXPECT_EQ(p.X, 0x1.b02b3ab514644p+2);
}

TEST(TransformPoint, RotatesThenScalesThenShiftsStepByStep)
{
    TRotatePoints outline;
    outline.SetRect(TRect{0, 0, 32, 32});
    outline.UpdateCenter();
    outline.Angle = DegToRad(345.0);
    outline.Scale = static_cast<double>(5.0L / 255.0L + 1.0L);
    outline.ShiftX = 100;
    outline.ShiftY = 20;
    // Rotation and uniform scaling about one centre commute in exact arithmetic, so only the last
    // bits can reveal the order of steps. Roughly, the offset (9, -8) from the centre turns to
    // (6.623, -10.057), scales to (6.753, -10.254), and with centre and shift added gives
    // (122.753, 25.746).
    EXPECT_EQ(outline.TransformPoint(PointEx(25, 8)), PointEx(0x1.eb02b3ab51464p+6, 0x1.9befbd6c7bf9cp+4));
}

TEST(TransformPoint, IdentityLeavesIntegerPointsExact)
{
    TRotatePoints outline;
    outline.SetRect(TRect{0, 0, 32, 32});
    outline.UpdateCenter();
    // The grid reaches outside the rectangle on all sides, because TransformPoint accepts points
    // that are not corners.
    for (int y = -3; y <= 40; y += 7)
        for (int x = -3; x <= 40; x += 5)
            EXPECT_EQ(outline.TransformPoint(PointEx(x, y)), PointEx(x, y));
    outline.Transform();
    EXPECT_EQ(outline.DstPoints, outline.SrcPoints);
}

TEST(TRotatePoints, NewObjectIsEmptyAndDrawsNothing)
{
    TRotatePoints outline;
    EXPECT_EQ(outline.Count, 0);
    EXPECT_EQ(outline.Center, PointExZero());
    EXPECT_EQ(outline.Scale, 1.0);
    outline.Transform();
    EXPECT_TRUE(outline.DstIntPoints.empty());

    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::white);
    // A deep copy, so that drawing on the image cannot change the reference.
    const QImage before = image.copy();
    {
        // The inner block destroys the painter, which ends the drawing before the images are
        // compared.
        QPainter painter(&image);
        outline.Draw(painter, false);
        outline.Draw(painter, true);
    }
    EXPECT_EQ(image, before);
}

TEST(TRotatePoints, ShiftMovesCorners)
{
    TRotatePoints outline;
    outline.SetRect(TRect{0, 0, 32, 32});
    outline.UpdateCenter();
    outline.ShiftX = 100;
    outline.ShiftY = 20;
    outline.Transform();
    const TPointArray expected{{100, 20}, {100, 52}, {132, 52}, {132, 20}};
    EXPECT_EQ(outline.DstIntPoints, expected);
}

TEST(TRotatePoints, ScaleGrowsAboutTheCentre)
{
    TRotatePoints outline;
    outline.SetRect(TRect{0, 0, 32, 32});
    outline.UpdateCenter();
    outline.Scale = 2.0;
    outline.Transform();
    // Each offset from the centre doubles: 0 goes to 16 - 16 * 2 = -16, and 32 goes to 16 + 16 * 2
    // = 48.
    const TPointExArray expected{PointEx(-16, -16), PointEx(-16, 48), PointEx(48, 48), PointEx(48, -16)};
    EXPECT_EQ(outline.DstPoints, expected);
    const TPointArray expectedInt{{-16, -16}, {-16, 48}, {48, 48}, {48, -16}};
    EXPECT_EQ(outline.DstIntPoints, expectedInt);
}

TEST(TRotatePoints, ZeroSizeRectStaysOnePointWhateverAngleAndScale)
{
    TRotatePoints outline;
    outline.SetRect(TRect{5, 7, 5, 7});
    outline.UpdateCenter();
    EXPECT_EQ(outline.Center, PointEx(5, 7));
    outline.Angle = 1.0;
    outline.Scale = 1.7;
    outline.ShiftX = 3.5;
    outline.ShiftY = -2;
    outline.Transform();
    ASSERT_EQ(outline.Count, 4);
    // All four corners lie on the centre, so their offsets are zero and only the shift acts: 5 +
    // 3.5 = 8.5 and 7 - 2 = 5.
    for (const TPointEx &p : outline.DstPoints)
        EXPECT_EQ(p, PointEx(8.5, 5));
}

TEST(TRotatePoints, NegativeCoordinatesTruncateTowardZero)
{
    TRotatePoints outline;
    outline.SetPoints({PointEx(0, 0), PointEx(-1, 2)});
    outline.ShiftX = -0.5;
    outline.ShiftY = 3.7;
    outline.Transform();
    // The shift is added before truncation: -1 - 0.5 = -1.5 becomes -1, and 2 + 3.7 = 5.7 becomes
    // 5.
    const TPointArray expected{{0, 3}, {-1, 5}};
    EXPECT_EQ(outline.DstIntPoints, expected);
}

TEST(TRotatePoints, WithoutUpdateCenterTurnsAndScalesAboutOrigin)
{
    TRotatePoints outline;
    outline.SetRect(TRect{0, 0, 32, 32});
    outline.Scale = 2.0;
    outline.Transform();
    EXPECT_EQ(outline.DstPoints[2], PointEx(64, 64));

    // The second Transform starts from the source corners again. Had it built on the first result,
    // corner 3 would end near (0, 64) instead of (0, 32).
    outline.Scale = 1.0;
    outline.Angle = std::numbers::pi / 2;
    outline.Transform();
    EXPECT_NEAR(outline.DstPoints[3].X, 0.0, 1e-12);
    EXPECT_NEAR(outline.DstPoints[3].Y, 32.0, 1e-12);
}

TEST(TRotatePoints, SetRectKeepsThePreviousCentre)
{
    TRotatePoints outline;
    outline.SetRect(TRect{0, 0, 10, 10});
    outline.UpdateCenter();
    outline.SetRect(TRect{100, 100, 132, 132});
    // SetRect replaces the points and sizes the result arrays but leaves the centre, so a caller
    // that moves the figure must call UpdateCenter again to turn it about its new middle.
    EXPECT_EQ(outline.Center, PointEx(5, 5));
    EXPECT_EQ(outline.SrcIntPoints[2], (TPoint{132, 132}));
    EXPECT_EQ(outline.DstPoints.size(), 4u);
    EXPECT_EQ(outline.DstIntPoints.size(), 4u);
}

class DrawOutlineTest : public ::testing::Test {
protected:
    // QImage's size constructor leaves the pixels uninitialised, so they must be filled before a
    // test can rely on white.
    void SetUp() override { image.fill(Qt::white); }

    // Draws with a black pen and a red brush of the given style; returns the
    // brush style the painter has afterwards.
    Qt::BrushStyle draw(const TPointArray &points, bool asPolyline, Qt::BrushStyle style = Qt::SolidPattern)
    {
        QPainter painter(&image);
        painter.setPen(QPen(Qt::black, 1));
        painter.setBrush(QBrush(Qt::red, style));
        DrawOutline(painter, points, asPolyline);
        EXPECT_EQ(painter.brush().color(), QColor(Qt::red));
        return painter.brush().style();
    }

    // Dropping the alpha byte lets black compare as 0 and white as 0xFFFFFF.
    QRgb pixel(int x, int y) const { return image.pixel(x, y) & 0xFFFFFF; }

    // The listed points run down, along the bottom and up, so the top edge exists only if the
    // drawing closes the figure.
    const TPointArray square{{2, 2}, {2, 12}, {12, 12}, {12, 2}};
    QImage image{16, 16, QImage::Format_RGB32};
};

TEST_F(DrawOutlineTest, PolygonLeavesInsideUnfilledAndBrushSolid)
{
    EXPECT_EQ(draw(square, false), Qt::SolidPattern);
    // The brush was solid red, so any fill would show at this inner point.
    EXPECT_EQ(pixel(7, 7), 0xFFFFFFu);
    EXPECT_EQ(pixel(2, 7), 0u);
    EXPECT_EQ(pixel(7, 12), 0u);
    // Joined back to the first point by the polygon itself.
    EXPECT_EQ(pixel(7, 2), 0u);
}

TEST_F(DrawOutlineTest, PolylineClosesTheFigureAndRestoresTheBrush)
{
    EXPECT_EQ(draw(square, true, Qt::NoBrush), Qt::NoBrush);
    EXPECT_EQ(pixel(12, 7), 0u);
    // No pair of neighbouring points in the list spans this top edge; it comes from the closing
    // segment.
    EXPECT_EQ(pixel(7, 2), 0u);
    EXPECT_EQ(pixel(7, 7), 0xFFFFFFu);
}

TEST_F(DrawOutlineTest, EmptyListDrawsNothingInEitherMode)
{
    const QImage before = image.copy();
    draw({}, false);
    draw({}, true);
    EXPECT_EQ(image, before);
}

} // namespace
