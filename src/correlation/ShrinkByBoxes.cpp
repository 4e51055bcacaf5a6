#include "ShrinkByBoxes.h"

#include "InvariantFitness.h"

#include <QRgb>

QImage ShrinkByBoxes(const QImage &image, int factor)
{
    const QImage source = image.convertToFormat(QImage::Format_ARGB32);
    if (factor <= 1)
        return source;
    const int width = source.width() / factor;
    const int height = source.height() / factor;
    QImage shrunk(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
        auto *out = reinterpret_cast<QRgb *>(shrunk.scanLine(y));
        for (int x = 0; x < width; ++x) {
            int sum = 0;
            int unmasked = 0;
            for (int j = 0; j < factor; ++j) {
                const auto *in = reinterpret_cast<const QRgb *>(source.constScanLine(y * factor + j)) + x * factor;
                for (int i = 0; i < factor; ++i) {
                    if (qAlpha(in[i]) < MaskAlphaThreshold)
                        continue;
                    sum += GrayLevelOf(in[i]);
                    ++unmasked;
                }
            }
            const int gray = unmasked > 0 ? (2 * sum + unmasked) / (2 * unmasked) : 0;
            const bool masked = 2 * unmasked < factor * factor;
            out[x] = qRgba(gray, gray, gray, masked ? 0 : 255);
        }
    }
    return shrunk;
}

int TemplateShrinkForScale(double scale)
{
    int factor = 1;
    while (scale * factor < 1.0 && factor < MaxTemplateShrink)
        factor *= 2;
    return factor;
}
