// Where the template's pixels land in the picture under one placement, in
// the two forms the fitness kernels need: double lanes with an error bound,
// and the exact points of the scalar evaluation for the pixels the bound
// cannot decide. Shared by every fitness measure that samples the picture.
// docs/vector-fitness.md derives the bound.
#pragma once

#include "Affine.h"

#include <cstddef>
#include <vector>

class PointPlacement {
public:
    // Places a w x h template (w, h >= 1) as `outline` says (Center, Angle,
    // Scale, ShiftX, ShiftY), with the column tables padded with zeros to
    // `paddedWidth` >= w entries.
    void place(const TRotatePoints &outline, int w, int h, std::size_t paddedWidth);

    // The exact evaluation's placed point of pixel (c, r), bit for bit.
    TPointEx exactPoint(int c, int r) const;

    // Approximate point of pixel (c, r): (rowX[r] + columnX[c], rowY[r] +
    // columnY[c]) in double arithmetic, within `bound` of exactPoint in
    // each coordinate. When the turn is zero the tables hold the exact
    // coordinates and the bound is 0.
    std::vector<double> columnX;
    std::vector<double> columnY;
    std::vector<double> rowX;
    std::vector<double> rowY;
    double bound = 0.0;
    // A bilinear value computed from the approximate point in doubles lies
    // within valueBound of the exact evaluation's value before rounding.
    double valueBound = 0.0;

private:
    long double sine = 0.0L;
    long double cosine = 1.0L;
    TPointEx center;
    double factor = 1.0;
    double shiftX = 0.0;
    double shiftY = 0.0;
};
