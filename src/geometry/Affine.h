// Plane geometry: real points, and an outline that is rotated and scaled about
// its centre and then shifted, kept as real and as integer points for drawing.
// Coordinates: x to the right, y downwards; angles in radians, so a positive
// angle turns clockwise on the screen. Every stored coordinate is formed in
// long double and rounded to double once.
#pragma once

#include <vector>

class QPainter;

struct TPointEx {
    double X = 0.0;
    double Y = 0.0;
    friend bool operator==(const TPointEx &, const TPointEx &) = default;
};

struct TPoint {
    int X = 0;
    int Y = 0;
    friend bool operator==(const TPoint &, const TPoint &) = default;
};

// Right and Bottom are exclusive edges where a rule needs it, not Right - 1.
struct TRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
};

using TPointExArray = std::vector<TPointEx>;
using TPointArray = std::vector<TPoint>;

TPointEx PointEx(double x, double y);
TPointEx PointExZero();
// Truncates each coordinate toward zero: 2.9 -> 2, -0.7 -> 0, -1.2 -> -1.
TPoint PointExToPoint(const TPointEx &p);
TPointEx PointExNeg(const TPointEx &p);
TPointEx PointExAdd(const TPointEx &a, const TPointEx &b);
TPointEx PointExSub(const TPointEx &a, const TPointEx &b);
TPointEx TranslatePoint(const TPointEx &p, double dx, double dy);
TPointEx RotateAround(const TPointEx &p, const TPointEx &center, double angle);
TPointEx ScaleAround(const TPointEx &p, const TPointEx &center, double factor);
TPointEx TranslatePointInPlace(TPointEx &p, double dx, double dy);
TPointEx RotateAroundInPlace(TPointEx &p, const TPointEx &center, double angle);
TPointEx ScaleAroundInPlace(TPointEx &p, const TPointEx &center, double factor);
// The mean point, summed in long double; (0, 0) for an empty array.
TPointEx Centroid(const TPointExArray &points);
// (Left, Top), (Left, Bottom), (Right, Bottom), (Right, Top).
TPointExArray RectCorners(const TRect &r);
// deg * pi / 180 with pi and the product in long double.
double DegToRad(double deg);

// Draws the closed outline through `points` with the painter's pen, unfilled
// as a polygon or as a polyline back to the first point; the brush is
// restored afterwards and nothing is drawn for an empty list.
void DrawOutline(QPainter &canvas, const TPointArray &points, bool asPolyline);

class TRotatePoints {
public:
    // Takes a copy of `points` as the source outline; Center is left as it was.
    void SetPoints(const TPointExArray &points);
    void SetRect(const TRect &r);
    // Center becomes the centroid of the source outline.
    void UpdateCenter();
    // Rotates about Center by Angle, scales about it by Scale, shifts by (ShiftX, ShiftY).
    TPointEx TransformPoint(const TPointEx &p) const;
    // Fills DstPoints and DstIntPoints from SrcPoints.
    void Transform();
    void Draw(QPainter &canvas, bool asPolyline) const;

    int Count = 0;
    TPointExArray SrcPoints;
    TPointArray SrcIntPoints;
    TPointExArray DstPoints;
    TPointArray DstIntPoints;
    TPointEx Center;
    double ShiftX = 0.0;
    double ShiftY = 0.0;
    double Angle = 0.0;
    double Scale = 1.0;
};
