#include "PointPlacement.h"

#include "ExactSample.h"

#include <cmath>

namespace {

using Extended = long double;

// Unit roundoff of double.
constexpr long double DoubleUnit = 0x1p-53L;
// Bounds in units of DoubleUnit, from docs/vector-fitness.md: the placed
// coordinates need 14.3 * magnitude, the bilinear roundings 6900 units.
constexpr long double PlacementUnits = 32.0L;
constexpr long double BilinearUnits = 16384.0L;
// The largest change of a bilinear value per unit of fx or fy: three pixel
// ranges, with fractions in (-1, 1).
constexpr long double ValuePerFraction = 765.0L * 1.02L;

} // namespace

void PointPlacement::place(const TRotatePoints &outline, int w, int h, std::size_t paddedWidth)
{
    center = outline.Center;
    sine = sinl(Extended(outline.Angle));
    cosine = cosl(Extended(outline.Angle));
    factor = outline.Scale;
    shiftX = outline.ShiftX;
    shiftY = outline.ShiftY;

    columnX.assign(paddedWidth, 0.0);
    columnY.assign(paddedWidth, 0.0);
    rowX.assign(static_cast<std::size_t>(h), 0.0);
    rowY.assign(static_cast<std::size_t>(h), 0.0);

    if (sine == 0.0L) {
        // Without a turn x depends on the column alone and y on the row
        // alone: the exact coordinates cost w + h scalar placements.
        for (int c = 0; c < w; ++c)
            columnX[static_cast<std::size_t>(c)] = exactPoint(c, 0).X;
        for (int r = 0; r < h; ++r)
            rowY[static_cast<std::size_t>(r)] = exactPoint(0, r).Y;
        bound = 0.0;
    } else {
        const Extended f = factor;
        const Extended cx = center.X;
        const Extended cy = center.Y;
        const double stepX = static_cast<double>(f * cosine);
        const double stepY = static_cast<double>(f * sine);
        for (int c = 0; c < w; ++c) {
            columnX[static_cast<std::size_t>(c)] = c * stepX;
            columnY[static_cast<std::size_t>(c)] = c * stepY;
        }
        for (int r = 0; r < h; ++r) {
            const Extended dy = Extended(r) - cy;
            rowX[static_cast<std::size_t>(r)] =
                static_cast<double>(Extended(shiftX) + cx + f * (cosine * -cx - sine * dy));
            rowY[static_cast<std::size_t>(r)] =
                static_cast<double>(Extended(shiftY) + cy + f * (sine * -cx + cosine * dy));
        }
        const Extended magnitude = std::fabs(Extended(shiftX)) + std::fabs(Extended(shiftY)) + cx + cy
            + std::fabs(f) * (std::fabs(cosine) + std::fabs(sine)) * (cx + cy) + 1.0L;
        bound = static_cast<double>(PlacementUnits * DoubleUnit * magnitude);
    }
    valueBound = static_cast<double>(ValuePerFraction * 2.0L * Extended(bound) + BilinearUnits * DoubleUnit);
}

TPointEx PointPlacement::exactPoint(int c, int r) const
{
    // The same products and steps as CalcFitness's scalar loop.
    const double dx = static_cast<double>(Extended(c) - Extended(center.X));
    const double dy = static_cast<double>(Extended(r) - Extended(center.Y));
    const Extended factorL = factor;
    return PointEx(ExactSample::placeCoordinate(cosine * dx - sine * dy, center.X, factorL, shiftX),
                   ExactSample::placeCoordinate(sine * dx + cosine * dy, center.Y, factorL, shiftY));
}
