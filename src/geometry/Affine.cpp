/*
 * Calculates with points as plain values: free functions move, turn and scale one point, and
 * TRotatePoints applies them to a whole outline. SetPoints or SetRect loads the source,
 * UpdateCenter can then take its centroid, Transform fills the real and integer results, and Draw
 * paints the integer ones. Setting an angle, scale or shift changes nothing on the screen until
 * Transform has run again.
 */
#include "Affine.h"

#include <QPainter>
#include <QPoint>
#include <QVector>

#include <cmath>
#include <limits>

// Compilation stops where long double has another precision, such as 53 or 113 bits, as rounding
// could differ there.
static_assert(std::numeric_limits<long double>::digits == 64,
              "results are defined for the x87 80-bit long double");

namespace {

using Extended = long double;

constexpr Extended PiExtended = 3.141592653589793238462643383279502884L;

QVector<QPoint> toQPoints(const TPointArray &points, bool closeAgain)
{
    QVector<QPoint> result;
    result.reserve(static_cast<qsizetype>(points.size()) + 1);
    for (const TPoint &p : points)
        result.append(QPoint(p.X, p.Y));
    if (closeAgain && !points.empty())
        result.append(QPoint(points.front().X, points.front().Y));
    return result;
}

} // namespace

TPointEx PointEx(double x, double y)
{
    return TPointEx{x, y};
}

TPointEx PointExZero()
{
    return TPointEx{0.0, 0.0};
}

TPoint PointExToPoint(const TPointEx &p)
{
    return TPoint{static_cast<int>(p.X), static_cast<int>(p.Y)};
}

TPointEx PointExNeg(const TPointEx &p)
{
    return TPointEx{-p.X, -p.Y};
}

TPointEx PointExAdd(const TPointEx &a, const TPointEx &b)
{
    return TPointEx{static_cast<double>(Extended(a.X) + Extended(b.X)),
                    static_cast<double>(Extended(a.Y) + Extended(b.Y))};
}

TPointEx PointExSub(const TPointEx &a, const TPointEx &b)
{
    return PointExAdd(a, PointExNeg(b));
}

TPointEx TranslatePoint(const TPointEx &p, double dx, double dy)
{
    return PointExAdd(p, PointEx(dx, dy));
}

TPointEx RotateAround(const TPointEx &p, const TPointEx &center, double angle)
{
    // For d = (1, 0) and a quarter turn, s is 1 and c about 0, so r is about (0, 1).
    const Extended s = sinl(Extended(angle));
    const Extended c = cosl(Extended(angle));
    const TPointEx d = PointExSub(p, center);
    const TPointEx r{static_cast<double>(c * d.X - s * d.Y), static_cast<double>(s * d.X + c * d.Y)};
    return PointExAdd(r, center);
}

TPointEx ScaleAround(const TPointEx &p, const TPointEx &center, double factor)
{
    const TPointEx d = PointExSub(p, center);
    return PointExAdd(PointEx(static_cast<double>(Extended(d.X) * factor),
                              static_cast<double>(Extended(d.Y) * factor)),
                      center);
}

TPointEx TranslatePointInPlace(TPointEx &p, double dx, double dy)
{
    p = TranslatePoint(p, dx, dy);
    return p;
}

TPointEx RotateAroundInPlace(TPointEx &p, const TPointEx &center, double angle)
{
    // The new point is complete before p is assigned, so both coordinates come from the old one,
    // even if center refers to p itself.
    p = RotateAround(p, center, angle);
    return p;
}

TPointEx ScaleAroundInPlace(TPointEx &p, const TPointEx &center, double factor)
{
    p = ScaleAround(p, center, factor);
    return p;
}

TPointEx Centroid(const TPointExArray &points)
{
    // Without this, 0 / 0 would give NaN coordinates.
    if (points.empty())
        return PointExZero();
    Extended sumX = 0.0L;
    Extended sumY = 0.0L;
    for (const TPointEx &p : points) {
        sumX += p.X;
        sumY += p.Y;
    }
    const Extended n = static_cast<Extended>(points.size());
    return PointEx(static_cast<double>(sumX / n), static_cast<double>(sumY / n));
}

TPointExArray RectCorners(const TRect &r)
{
    // The corners follow the edge round, so neighbours in the array share a side and the outline
    // does not cross itself.
    return TPointExArray{
        PointEx(r.Left, r.Top),
        PointEx(r.Left, r.Bottom),
        PointEx(r.Right, r.Bottom),
        PointEx(r.Right, r.Top),
    };
}

double DegToRad(double deg)
{
    return static_cast<double>(Extended(deg) * (PiExtended / 180.0L));
}

void DrawOutline(QPainter &canvas, const TPointArray &points, bool asPolyline)
{
    if (points.empty())
        return;
    // A copy, because brush() returns a reference to the painter's current brush, which setBrush
    // changes.
    const QBrush remembered = canvas.brush();
    if (asPolyline) {
        canvas.setBrush(Qt::SolidPattern);
        // drawPolyline does not close the line, so the first point is repeated: three corners give
        // four points.
        const QVector<QPoint> closed = toQPoints(points, true);
        canvas.drawPolyline(closed.constData(), static_cast<int>(closed.size()));
    } else {
        // drawPolygon closes the shape itself, but would fill it with the current brush.
        canvas.setBrush(Qt::NoBrush);
        const QVector<QPoint> corners = toQPoints(points, false);
        canvas.drawPolygon(corners.constData(), static_cast<int>(corners.size()));
    }
    canvas.setBrush(remembered);
}

// All four arrays get the length Count, which lets Transform index them unchecked. The Dst arrays
// hold old or zero points until Transform runs.
void TRotatePoints::SetPoints(const TPointExArray &points)
{
    Count = static_cast<int>(points.size());
    SrcPoints = points;
    SrcIntPoints.resize(points.size());
    DstPoints.resize(points.size());
    DstIntPoints.resize(points.size());
    for (std::size_t i = 0; i < points.size(); ++i)
        SrcIntPoints[i] = PointExToPoint(points[i]);
}

void TRotatePoints::SetRect(const TRect &r)
{
    SetPoints(RectCorners(r));
}

void TRotatePoints::UpdateCenter()
{
    Center = Centroid(SrcPoints);
}

TPointEx TRotatePoints::TransformPoint(const TPointEx &p) const
{
    // The shift comes last so that it is neither turned nor scaled: with Center (0, 0), Angle 0,
    // Scale 2 and shift (10, 0), the point (3, 1) becomes (6, 2), then (16, 2).
    TPointEx q = p;
    RotateAroundInPlace(q, Center, Angle);
    ScaleAroundInPlace(q, Center, Scale);
    TranslatePointInPlace(q, ShiftX, ShiftY);
    return q;
}

void TRotatePoints::Transform()
{
    // Each run starts from SrcPoints, not from the previous result, so rounding errors do not
    // build up over repeated calls.
    for (int i = 0; i < Count; ++i) {
        DstPoints[static_cast<std::size_t>(i)] = TransformPoint(SrcPoints[static_cast<std::size_t>(i)]);
        DstIntPoints[static_cast<std::size_t>(i)] = PointExToPoint(DstPoints[static_cast<std::size_t>(i)]);
    }
}

void TRotatePoints::Draw(QPainter &canvas, bool asPolyline) const
{
    DrawOutline(canvas, DstIntPoints, asPolyline);
}
