#include "EightBitChannels.h"

#include <array>
#include <cstring>

namespace {

constexpr int Levels16PerLevel8 = 257;

int rounded8(int channel16)
{
    // channel / 257 is never a half: 2 channel would be an odd multiple of 257.
    return (channel16 + Levels16PerLevel8 / 2) / Levels16PerLevel8;
}

bool is16BitInteger(QImage::Format format)
{
    return format == QImage::Format_Grayscale16 || format == QImage::Format_RGBX64
        || format == QImage::Format_RGBA64 || format == QImage::Format_RGBA64_Premultiplied;
}

QRgba64 colour16At(const QImage &image, const uchar *line, int x)
{
    if (image.format() == QImage::Format_Grayscale16) {
        const quint16 level = reinterpret_cast<const quint16 *>(line)[x];
        return QRgba64::fromRgba64(level, level, level, 0xffff);
    }
    const QRgba64 colour = reinterpret_cast<const QRgba64 *>(line)[x];
    return image.format() == QImage::Format_RGBA64_Premultiplied ? colour.unpremultiplied() : colour;
}

QImage from16Bits(const QImage &decoded, QImage::Format target)
{
    QImage converted(decoded.size(), target);
    for (int y = 0; y < decoded.height(); ++y) {
        const uchar *in = decoded.constScanLine(y);
        auto *out = reinterpret_cast<QRgb *>(converted.scanLine(y));
        for (int x = 0; x < decoded.width(); ++x)
            out[x] = eightBitColourOf(colour16At(decoded, in, x));
    }
    return converted;
}

// One row at a time: Qt converts an image of a row in the calling thread.
QImage byRows(const QImage &decoded, QImage::Format target)
{
    QImage converted(decoded.size(), target);
    const QList<QRgb> colourTable = decoded.colorTable();
    const auto rowBytes = static_cast<std::size_t>(converted.bytesPerLine());
    for (int y = 0; y < decoded.height(); ++y) {
        QImage row(decoded.constScanLine(y), decoded.width(), 1, decoded.bytesPerLine(), decoded.format());
        if (!colourTable.isEmpty())
            row.setColorTable(colourTable);
        const QImage rowConverted = row.convertToFormat(target);
        std::memcpy(converted.scanLine(y), rowConverted.constScanLine(0), rowBytes);
    }
    return converted;
}

} // namespace

QRgb eightBitColourOf(QRgba64 colour)
{
    const std::array<int, 3> exact{colour.red(), colour.green(), colour.blue()};
    std::array<int, 3> channels{rounded8(exact[0]), rounded8(exact[1]), rounded8(exact[2])};
    const int level = (exact[0] + exact[1] + exact[2] + 385) / 771;
    // The rounded channels' mean is at most one level off: the channel that
    // rounding moved furthest the other way takes the step back.
    auto mean = [&] { return (channels[0] + channels[1] + channels[2] + 1) / 3; };
    while (mean() != level) {
        const int step = mean() < level ? 1 : -1;
        int chosen = -1;
        int chosenError = 0;
        for (int c = 0; c < 3; ++c) {
            const int error = step * (exact[c] - Levels16PerLevel8 * channels[c]);
            if (channels[c] + step >= 0 && channels[c] + step <= 255 && (chosen < 0 || error > chosenError)) {
                chosen = c;
                chosenError = error;
            }
        }
        channels[chosen] += step;
    }
    return qRgba(channels[0], channels[1], channels[2], rounded8(colour.alpha()));
}

QImage withEightBitChannels(const QImage &decoded)
{
    if (decoded.isNull())
        return decoded;
    const QImage::Format target = decoded.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32;
    if (decoded.format() == target)
        return decoded;
    if (is16BitInteger(decoded.format()))
        return from16Bits(decoded, target);
    return byRows(decoded, target);
}
