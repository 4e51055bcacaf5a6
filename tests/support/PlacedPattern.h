// A smooth gray pattern defined at every real point, and pictures and
// templates made from it, so that a template's true placement is known
// exactly: shared by the tests of the correlation and of its pyramid.
#pragma once

#include "RobustFitness.h"

#include <QImage>

#include <cmath>
#include <functional>
#include <numbers>

using GrayFunction = std::function<double(double x, double y)>;

// A smooth pattern of gray levels in [20, 100] at every real point: without
// repeats across the test pictures, so a placement has one best match.
inline double smoothPattern(double x, double y)
{
    return 60.0 + 22.0 * std::sin(x / 5.3 + 0.4 * std::cos(y / 11.0)) + 18.0 * std::cos(y / 6.1 - x / 17.0);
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

// The width x height template a placement would see: f at the placed point
// of every pixel.
inline QImage placedTemplate(int width, int height, const ContinuousPlacement &p, const GrayFunction &f)
{
    const double a = p.angleDeg * std::numbers::pi / 180.0;
    const double centerX = width / 2.0;
    const double centerY = height / 2.0;
    return grayImage(width, height, [&](double c, double r) {
        const double dx = c - centerX;
        const double dy = r - centerY;
        return f(centerX + p.scale * (std::cos(a) * dx - std::sin(a) * dy) + p.x,
                 centerY + p.scale * (std::sin(a) * dx + std::cos(a) * dy) + p.y);
    });
}

inline QImage placedTemplate(int side, const ContinuousPlacement &p, const GrayFunction &f)
{
    return placedTemplate(side, side, p, f);
}
