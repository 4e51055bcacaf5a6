#include "ShrinkByBoxes.h"

#include "CheckedImage.h"
#include "InvariantFitness.h"

#include <QRgb>

QImage ShrinkByBoxes(const QImage &image, int factor, CorrelatedChannels channels)
{
    const bool colour = channels == CorrelatedChannels::Colour;
    const QImage source = convertedOrThrow(image, QImage::Format_ARGB32);
    if (factor <= 1)
        return source;
    const int width = source.width() / factor;
    const int height = source.height() / factor;
    QImage shrunk = allocatedOrThrow(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
        auto *out = reinterpret_cast<QRgb *>(shrunk.scanLine(y));
        for (int x = 0; x < width; ++x) {
            // Gray in sums[0] alone; in colour red, green and blue.
            int sums[3] = {0, 0, 0};
            int unmasked = 0;
            for (int j = 0; j < factor; ++j) {
                const auto *in = reinterpret_cast<const QRgb *>(source.constScanLine(y * factor + j)) + x * factor;
                for (int i = 0; i < factor; ++i) {
                    if (qAlpha(in[i]) < MaskAlphaThreshold)
                        continue;
                    if (colour) {
                        sums[0] += qRed(in[i]);
                        sums[1] += qGreen(in[i]);
                        sums[2] += qBlue(in[i]);
                    } else {
                        sums[0] += GrayLevelOf(in[i]);
                    }
                    ++unmasked;
                }
            }
            const auto mean = [unmasked](int sum) { return unmasked > 0 ? (2 * sum + unmasked) / (2 * unmasked) : 0; };
            const bool masked = 2 * unmasked < factor * factor;
            const int first = mean(sums[0]);
            out[x] = colour ? qRgba(first, mean(sums[1]), mean(sums[2]), masked ? 0 : 255)
                            : qRgba(first, first, first, masked ? 0 : 255);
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
