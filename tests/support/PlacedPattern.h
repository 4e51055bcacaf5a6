// A smooth gray pattern defined at every real point, and pictures and
// templates made from it, so that a template's true placement is known
// exactly: shared by the tests of the correlation and of its pyramid.
#pragma once

#include "InvariantFitness.h"

#include <QImage>

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <numbers>

using GrayFunction = std::function<double(double x, double y)>;

// A smooth pattern of gray levels in [20, 100] at every real point: without
// repeats across the test pictures, so a placement has one best match.
inline double smoothPattern(double x, double y)
{
    return 60.0 + 22.0 * std::sin(x / 5.3 + 0.4 * std::cos(y / 11.0)) + 18.0 * std::cos(y / 6.1 - x / 17.0);
}

// Smooth noise in [0, 1): random values on the whole-number lattice, eased
// in between. The same everywhere on every machine, and nowhere repeating.
inline double latticeNoise(double x, double y)
{
    const auto at = [](long long i, long long j) {
        auto h = static_cast<std::uint32_t>(i * 374761393LL + j * 668265263LL);
        h = (h ^ (h >> 13)) * 1274126177U;
        return static_cast<double>((h ^ (h >> 16)) & 0xffffU) / 65536.0;
    };
    const double fx = std::floor(x);
    const double fy = std::floor(y);
    const auto i = static_cast<long long>(fx);
    const auto j = static_cast<long long>(fy);
    const auto ease = [](double t) { return t * t * (3.0 - 2.0 * t); };
    const double u = ease(x - fx);
    const double v = ease(y - fy);
    const double top = at(i, j) + u * (at(i + 1, j) - at(i, j));
    const double bottom = at(i, j + 1) + u * (at(i + 1, j + 1) - at(i, j + 1));
    return top + v * (bottom - top);
}

// Gray levels in [20, 100] with blobs about 6 and 2.5 pixels wide: a
// search on it has one place to find, however far it looks.
inline double noisePattern(double x, double y)
{
    return 20.0 + 55.0 * latticeNoise(x / 6.0, y / 6.0) + 25.0 * latticeNoise(x / 2.5 + 100.0, y / 2.5);
}

// Gray levels of f at the pixel points, rounded, as an opaque image.
inline QImage grayImage(int width, int height, const GrayFunction &f)
{
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int v = static_cast<int>(std::lround(f(x, y)));
            image.setPixel(x, y, qRgb(v, v, v));
        }
    return image;
}

// Green where f is below 60 (the middle of its levels), orange elsewhere:
// two colours of the same gray, round((R + G + B) / 3) = 100, so that only
// colour tells the pattern.
inline QImage twoColourImage(int width, int height, const GrayFunction &f)
{
    constexpr std::array<int, 3> Green{40, 180, 80};
    constexpr std::array<int, 3> Orange{220, 60, 20};
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::array<int, 3> &c = f(x, y) < 60.0 ? Green : Orange;
            image.setPixel(x, y, qRgb(c[0], c[1], c[2]));
        }
    return image;
}

// f as a width x height template placed by `p` sees it, at any template point.
inline GrayFunction placedFunction(int width, int height, const ContinuousPlacement &p, const GrayFunction &f)
{
    const double a = p.angleDeg * std::numbers::pi / 180.0;
    const double centerX = width / 2.0;
    const double centerY = height / 2.0;
    return [=](double c, double r) {
        const double dx = c - centerX;
        const double dy = r - centerY;
        return f(centerX + p.scale * (std::cos(a) * dx - std::sin(a) * dy) + p.x,
                 centerY + p.scale * (std::sin(a) * dx + std::cos(a) * dy) + p.y);
    };
}

// The width x height template a placement would see: f at the placed point
// of every pixel.
inline QImage placedTemplate(int width, int height, const ContinuousPlacement &p, const GrayFunction &f)
{
    return grayImage(width, height, placedFunction(width, height, p, f));
}

inline QImage placedTemplate(int side, const ContinuousPlacement &p, const GrayFunction &f)
{
    return placedTemplate(side, side, p, f);
}

// f averaged over the square of side `side` about (x, y).
inline double meanOverSquare(const GrayFunction &f, double x, double y, double side)
{
    constexpr int Sub = 6;
    double sum = 0.0;
    for (int j = 0; j < Sub; ++j)
        for (int i = 0; i < Sub; ++i)
            sum += f(x + side * ((i + 0.5) / Sub - 0.5), y + side * ((j + 0.5) / Sub - 0.5));
    return sum / (Sub * Sub);
}

// A picture as a camera takes it: each pixel the mean of f over its square.
inline QImage averagedPicture(int width, int height, const GrayFunction &f)
{
    return grayImage(width, height, [&](double x, double y) { return meanOverSquare(f, x, y, 1.0); });
}

// The template as a camera closer by 1 / scale takes it: each pixel the mean
// of f over its own square, which the placement shrinks by its scale.
inline QImage averagedTemplate(int width, int height, const ContinuousPlacement &p, const GrayFunction &f)
{
    const GrayFunction placed = placedFunction(width, height, p, f);
    return grayImage(width, height, [&](double c, double r) { return meanOverSquare(placed, c, r, 1.0); });
}
