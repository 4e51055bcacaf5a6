#include "ClippedPixels.h"

#include "CheckedImage.h"
#include "InvariantFitness.h"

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

// Whether (x, y) says nothing against a plateau of clipped pixels around it.
bool clippedOrUnknown(const QImage &image, int x, int y)
{
    if (x < 0 || y < 0 || x >= image.width() || y >= image.height())
        return true;
    const QRgb pixel = image.pixel(x, y);
    return !shown(pixel) || clipped(pixel);
}

bool onPlateau(const QImage &image, int x, int y)
{
    return clippedOrUnknown(image, x - 1, y) && clippedOrUnknown(image, x + 1, y)
        && clippedOrUnknown(image, x, y - 1) && clippedOrUnknown(image, x, y + 1);
}

} // namespace

QImage WithClippedPixelsMasked(const QImage &templ)
{
    const QImage original = convertedOrThrow(templ, QImage::Format_ARGB32);
    long shownPixels = 0;
    long clippedPixels = 0;
    for (int y = 0; y < original.height(); ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(original.constScanLine(y));
        for (int x = 0; x < original.width(); ++x) {
            shownPixels += shown(row[x]);
            clippedPixels += shown(row[x]) && clipped(row[x]);
        }
    }
    if (clippedPixels == 0 || static_cast<double>(clippedPixels) > MostClippedShare * static_cast<double>(shownPixels))
        return templ;
    QImage masked = original;
    for (int y = 0; y < masked.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(masked.scanLine(y));
        for (int x = 0; x < masked.width(); ++x)
            if (shown(row[x]) && clipped(row[x]) && onPlateau(original, x, y))
                row[x] = qRgba(qRed(row[x]), qGreen(row[x]), qBlue(row[x]), 0);
    }
    return masked;
}
