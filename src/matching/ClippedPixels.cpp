#include "ClippedPixels.h"

#include "RobustFitness.h"

namespace {

bool clipped(QRgb pixel)
{
    const int gray = GrayLevelOf(pixel);
    return gray == 0 || gray == 255;
}

bool shown(QRgb pixel)
{
    return qAlpha(pixel) >= MaskAlphaThreshold;
}

} // namespace

QImage WithClippedPixelsMasked(const QImage &templ)
{
    QImage masked = templ.convertToFormat(QImage::Format_ARGB32);
    long shownPixels = 0;
    long clippedPixels = 0;
    for (int y = 0; y < masked.height(); ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(masked.constScanLine(y));
        for (int x = 0; x < masked.width(); ++x) {
            shownPixels += shown(row[x]);
            clippedPixels += shown(row[x]) && clipped(row[x]);
        }
    }
    if (clippedPixels == 0 || static_cast<double>(clippedPixels) > MostClippedShare * static_cast<double>(shownPixels))
        return templ;
    for (int y = 0; y < masked.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(masked.scanLine(y));
        for (int x = 0; x < masked.width(); ++x)
            if (clipped(row[x]))
                row[x] = qRgba(qRed(row[x]), qGreen(row[x]), qBlue(row[x]), 0);
    }
    return masked;
}
