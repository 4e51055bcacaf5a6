// Decoded images in 8 bits a channel: 16-bit colours keep the darkness of
// the nearest gray palette entry, other formats keep Qt's own pixels, and
// nothing waits on threads that could not be started.
#include "EightBitChannels.h"
#include "ThreadsCannotStart.h"

#include <QImage>

#include <gtest/gtest.h>


#include <climits>
#include <random>

namespace {

int darknessOf(QRgb colour)
{
    return 255 - (qRed(colour) + qGreen(colour) + qBlue(colour) + 1) / 3;
}

// The palette entry nearest to the 16-bit colour by squared distance, the
// palette's level v standing for 257 v, found by trying all 256.
int nearestDarkness(int red, int green, int blue)
{
    long long best = LLONG_MAX;
    int darkness = -1;
    for (int level = 0; level < 256; ++level) {
        const long long r = red - 257LL * level, g = green - 257LL * level, b = blue - 257LL * level;
        const long long distance = r * r + g * g + b * b;
        if (distance < best) {
            best = distance;
            darkness = 255 - level;
        }
    }
    return darkness;
}

void expectExactDarknessAndNearChannels(int red, int green, int blue)
{
    const QRgb colour = eightBitColourOf(QRgba64::fromRgba64(red, green, blue, 0xffff));
    EXPECT_EQ(darknessOf(colour), nearestDarkness(red, green, blue)) << red << "," << green << "," << blue;
    for (const auto &[eight, sixteen] : {std::pair{qRed(colour), red}, {qGreen(colour), green}, {qBlue(colour), blue}})
        EXPECT_LT(std::abs(257 * eight - sixteen), 257) << red << "," << green << "," << blue;
    EXPECT_EQ(qAlpha(colour), 255);
}

TEST(EightBitChannelsTest, SixteenBitColoursKeepTheNearestPaletteEntrysDarkness)
{
    // Rounding each channel first would give darkness 255 for the first:
    // 128 and 256 round to 0 and 1, whose mean rounds to 0.
    const int hand[][3] = {{128, 128, 256}, {0, 0, 0}, {65535, 65535, 65535}, {385, 0, 0}, {386, 0, 0},
                           {65535, 0, 0}, {128, 128, 129}, {65407, 65407, 65406}, {200, 200, 200}, {0, 65535, 65535}};
    for (const auto &c : hand)
        expectExactDarknessAndNearChannels(c[0], c[1], c[2]);
    std::mt19937 draws(45);
    for (int i = 0; i < 200000; ++i)
        expectExactDarknessAndNearChannels(draws() & 0xffff, draws() & 0xffff, draws() & 0xffff);
}

TEST(EightBitChannelsTest, SixteenBitGrayIsItsRoundedLevelAndAlphaIsRounded)
{
    for (int level = 0; level <= 0xffff; ++level) {
        const QRgb colour = eightBitColourOf(QRgba64::fromRgba64(level, level, level, level));
        const int rounded = (2 * level + 257) / 514;
        ASSERT_EQ(colour, qRgba(rounded, rounded, rounded, rounded)) << level;
    }
}

QImage patterned(QImage::Format format)
{
    QImage image(300, 7, format);
    if (format == QImage::Format_Indexed8) {
        QList<QRgb> table;
        for (int i = 0; i < 256; ++i)
            table.push_back(qRgba(i, 255 - i, i / 2, 255));
        image.setColorTable(table);
    }
    const bool indexed = format == QImage::Format_Indexed8 || format == QImage::Format_Mono;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            if (indexed)
                image.setPixel(x, y, (x * 7 + y) % (format == QImage::Format_Mono ? 2 : 256));
            else
                image.setPixelColor(x, y, QColor::fromRgba64(x * 211 + y, (x * 97) ^ (y * 4099), 65535 - x * 13,
                                                             (x * 331 + y * 7) & 0xffff));
        }
    return image;
}

TEST(EightBitChannelsTest, EightBitFormatsGiveQtsOwnPixelsInThirtyTwoBits)
{
    for (const QImage::Format format :
         {QImage::Format_Grayscale8, QImage::Format_Indexed8, QImage::Format_RGB888, QImage::Format_RGB16,
          QImage::Format_Mono, QImage::Format_ARGB32_Premultiplied, QImage::Format_RGBA8888, QImage::Format_RGB32,
          QImage::Format_ARGB32}) {
        const QImage decoded = patterned(format);
        const QImage converted = withEightBitChannels(decoded);
        const QImage::Format expected = decoded.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32;
        ASSERT_EQ(converted.format(), expected) << format;
        EXPECT_EQ(converted, decoded.convertToFormat(expected)) << format;
    }
}

TEST(EightBitChannelsTest, SixteenBitFormatsTakeTheExactRuleUnpremultiplied)
{
    for (const QImage::Format format : {QImage::Format_Grayscale16, QImage::Format_RGBX64, QImage::Format_RGBA64,
                                        QImage::Format_RGBA64_Premultiplied}) {
        const QImage decoded = patterned(format);
        const QImage converted = withEightBitChannels(decoded);
        ASSERT_EQ(converted.format(), decoded.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        for (int y = 0; y < decoded.height(); ++y)
            for (int x = 0; x < decoded.width(); ++x) {
                const QRgba64 exact = decoded.pixelColor(x, y).rgba64();
                const QRgb expected = eightBitColourOf(exact);
                ASSERT_EQ(converted.pixel(x, y), decoded.hasAlphaChannel() ? expected : (expected | 0xff000000u))
                    << format << " at " << x << "," << y;
            }
    }
}

// In a child whose threads cannot start (each would need a stack larger
// than the memory and the address space allow), a 1024 x 768 image of each
// format that Qt converts on pool threads converts all the same.
TEST(EightBitChannelsTest, ConvertsWhenThreadsCannotBeStarted)
{
    std::vector<std::pair<QImage, QImage>> cases;
    for (const QImage::Format format : {QImage::Format_Grayscale8, QImage::Format_ARGB32_Premultiplied,
                                        QImage::Format_Grayscale16, QImage::Format_RGBA64}) {
        QImage decoded(1024, 768, format);
        decoded.fill(QColor::fromRgba64(9000, 30000, 50000, 40000));
        cases.emplace_back(decoded, withEightBitChannels(decoded));
    }
    const int status = statusWithoutThreads([&] {
        for (const auto &[decoded, expected] : cases)
            if (withEightBitChannels(decoded) != expected)
                return 1;
        return 0;
    });
    EXPECT_EQ(status, 0) << "1: other pixels; 100: the fixture failed; over 128: a signal (142: hung)";
}

} // namespace
