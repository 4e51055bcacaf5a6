// The exact evaluation's steps for one template pixel, shared by CalcFitness's
// scalar path and the vector kernel's fallback, so both give the same bytes.
#pragma once

#include <QtGlobal>

#include <cstdint>

namespace ExactSample {

using Extended = long double;

// One coordinate of TransformPoint from its rotated offset, formed from the
// extended products: back about the centre (RotateAround), away from it and
// scaled (ScaleAround), shifted (TranslatePoint), rounded to double at each
// step as those routines store it.
inline double placeCoordinate(Extended rotated, double center, Extended factor, double shift)
{
    const double turned = static_cast<double>(Extended(static_cast<double>(rotated)) + center);
    const double offset = static_cast<double>(Extended(turned) - center);
    const double scaled = static_cast<double>(Extended(offset) * factor);
    const double back = static_cast<double>(Extended(scaled) + center);
    return static_cast<double>(Extended(back) + shift);
}

// llrintl in the default rounding mode (half to even) for |v| < 2^52, without
// its call: adding 1.5 * 2^63 leaves no bits below the units. The whole
// number then passes through double, exactly, because converting a long
// double to an integer directly switches the x87 rounding mode every time.
inline long long roundHalfEven(Extended v)
{
    constexpr Extended shifter = 0x1.8p63L;
    return static_cast<long long>(static_cast<double>((v + shifter) - shifter));
}

// The sample byte at the placed point (qx, qy) of a pw x ph picture: 0 when
// the truncated point lies outside, else the bilinear value in extended
// precision, rounded half to even, low eight bits kept. In the last column
// the right neighbours repeat the left ones; in the last row both lower
// neighbours are the top-left pixel.
inline std::uint8_t samplePoint(const std::uint8_t *picture, qsizetype stride, int pw, int ph, double qx, double qy)
{
    const int ix = static_cast<int>(qx);
    const int iy = static_cast<int>(qy);
    if (ix < 0 || ix >= pw || iy < 0 || iy >= ph)
        return 0;
    const double fx = qx - ix;
    const double fy = qy - iy;
    const std::uint8_t *row = picture + iy * stride;
    const bool lastColumn = ix == pw - 1;
    const bool lastRow = iy == ph - 1;
    const int p00 = row[ix];
    const int p10 = lastColumn ? p00 : row[ix + 1];
    const int p01 = lastRow ? p00 : row[stride + ix];
    const int p11 = lastColumn || lastRow ? p01 : row[stride + ix + 1];
    // fx * p10 and fy * bottom would otherwise be double products.
    const Extended lfx = fx;
    const Extended lfy = fy;
    const double top = static_cast<double>((1.0L - lfx) * p00 + lfx * p10);
    const double bottom = static_cast<double>((1.0L - lfx) * p01 + lfx * p11);
    return static_cast<std::uint8_t>(roundHalfEven((1.0L - lfy) * top + lfy * bottom) & 0xFF);
}

} // namespace ExactSample
