// TIFF and WebP files: read in 8 bits a channel as the exact rule makes
// them, and refused unread when any of their headers declares too much
// (and text formats when they are too long to parse in time).
#include "EightBitChannels.h"
#include "ImageFile.h"
#include "ImageHeaderScan.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>
#include <QtEndian>

#include <gtest/gtest.h>

#include <vector>

namespace {

QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(100); // lossless WebP
    EXPECT_TRUE(writer.write(image)) << format << ": " << writer.errorString().toStdString();
    return bytes;
}

QImage gradient(QImage::Format format)
{
    QImage image(37, 23, format);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixelColor(x, y, QColor::fromRgba64(x * 1771 + y * 3, y * 2843 + 129, (x * y * 97) & 0xffff));
    return image;
}

struct WrittenCase {
    const char *format;
    QImage::Format pixels;
};

TEST(ImageFormatsTest, TiffAndWebpReadAsTheirPixelsInEightBitChannels)
{
    const WrittenCase cases[] = {{"tiff", QImage::Format_Grayscale8}, {"tiff", QImage::Format_RGB32},
                                 {"tiff", QImage::Format_Grayscale16}, {"tiff", QImage::Format_RGBX64},
                                 {"tiff", QImage::Format_RGBA64}, {"webp", QImage::Format_RGB32},
                                 {"webp", QImage::Format_ARGB32}};
    for (const WrittenCase &c : cases) {
        const QImage original = gradient(c.pixels);
        const ImageFileResult result = readImageBytes(encoded(original, c.format), ImageRole::Picture);
        ASSERT_EQ(result.error, "") << c.format << " " << c.pixels;
        EXPECT_EQ(result.warning, "") << c.format << " " << c.pixels;
        // An opaque WebP comes back without its alpha channel.
        ASSERT_TRUE(result.image.format() == QImage::Format_RGB32 || result.image.format() == QImage::Format_ARGB32);
        EXPECT_EQ(result.image, withEightBitChannels(original).convertToFormat(result.image.format()))
            << c.format << " " << c.pixels;
    }
}

// Little- or big-endian: the tag, a SHORT or LONG type, a count of one and the value.
struct TiffEntry {
    quint16 tag;
    quint32 value;
    quint16 type = 4;
};

QByteArray number(quint32 value, int bytes, bool big)
{
    QByteArray out(bytes, '\0');
    for (int i = 0; i < bytes; ++i)
        out[big ? bytes - 1 - i : i] = static_cast<char>(value >> (8 * i));
    return out;
}

QByteArray tiffDirectory(const std::vector<TiffEntry> &entries, quint32 next, bool big)
{
    QByteArray directory = number(static_cast<quint32>(entries.size()), 2, big);
    for (const TiffEntry &entry : entries) {
        directory += number(entry.tag, 2, big) + number(entry.type, 2, big) + number(1, 4, big);
        directory += entry.type == 3 ? number(entry.value, 2, big) + QByteArray(2, '\0') : number(entry.value, 4, big);
    }
    return directory + number(next, 4, big);
}

QByteArray tiff(const std::vector<TiffEntry> &entries, bool big = false,
                const std::vector<TiffEntry> &secondPage = {})
{
    QByteArray file = QByteArray(big ? "MM\0*" : "II*\0", 4) + number(8, 4, big);
    const quint32 second = secondPage.empty() ? 0 : 8 + 2 + 12 * entries.size() + 4;
    file += tiffDirectory(entries, second, big);
    if (!secondPage.empty())
        file += tiffDirectory(secondPage, 0, big);
    return file + QByteArray(64, '\0');
}

std::vector<TiffEntry> page(quint32 width, quint32 height);

// Ten strips, all the same 60 bytes: together more than the file holds.
QByteArray tiffWithRepeatedStrip(std::vector<TiffEntry> entries)
{
    constexpr int Strips = 10;
    const quint32 arrays = 8 + 2 + 12 * static_cast<quint32>(entries.size()) + 4;
    const quint32 data = arrays + 8 * Strips;
    entries[5] = {273, arrays};
    entries[8] = {279, arrays + 4 * Strips};
    QByteArray file = QByteArray("II*\0", 4) + number(8, 4, false) + tiffDirectory(entries, 0, false);
    // tiffDirectory writes counts of one.
    for (const int index : {5, 8})
        qToLittleEndian<quint32>(Strips, file.data() + 8 + 2 + 12 * index + 4);
    for (int i = 0; i < Strips; ++i)
        file += number(data, 4, false);
    for (int i = 0; i < Strips; ++i)
        file += number(60, 4, false);
    return file + QByteArray(60, '\0');
}

std::vector<TiffEntry> page(quint32 width, quint32 height)
{
    return {{256, width}, {257, height, 3}, {258, 8, 3}, {259, 1, 3}, {262, 1, 3}, {273, 8}, {277, 1, 3}, {278, height},
            {279, width}};
}

QByteArray le32(quint32 value)
{
    return number(value, 4, false);
}

QByteArray riffWebp(const QByteArray &chunks)
{
    return "RIFF" + le32(static_cast<quint32>(4 + chunks.size())) + "WEBP" + chunks;
}

QByteArray chunk(const char *type, const QByteArray &data)
{
    return QByteArray(type, 4) + le32(static_cast<quint32>(data.size())) + data
        + (data.size() % 2 ? QByteArray(1, '\0') : QByteArray());
}

// Width - 1 and height - 1 in 24 bits each, after four bytes of flags.
QByteArray canvas(quint32 width, quint32 height)
{
    return chunk("VP8X", QByteArray(4, '\0') + number(width - 1, 3, false) + number(height - 1, 3, false));
}

QByteArray lossless(quint32 width, quint32 height)
{
    return chunk("VP8L", QByteArray(1, '\x2f') + le32((width - 1) | (height - 1) << 14) + QByteArray(8, '\0'));
}

QByteArray lossy(quint32 width, quint32 height)
{
    return chunk("VP8 ", QByteArray(3, '\0') + QByteArray("\x9d\x01\x2a", 3) + number(width, 2, false)
                             + number(height, 2, false) + QByteArray(8, '\0'));
}

QByteArray frame(quint32 x, quint32 y, quint32 width, quint32 height, const QByteArray &inside)
{
    return chunk("ANMF", number(x / 2, 3, false) + number(y / 2, 3, false) + number(width - 1, 3, false)
                             + number(height - 1, 3, false) + QByteArray(4, '\0') + inside);
}

struct RefusedCase {
    const char *name;
    QByteArray bytes;
    std::string error;
};

const std::string OverTheLimit = " pixels, over the limit of 32767 pixels on a side or 64000000 pixels in all";

TEST(ImageFormatsTest, HeadersDeclaringTooMuchAreRefusedUndecoded)
{
    std::vector<TiffEntry> tiled = page(100, 100);
    tiled.push_back({322, 65536});
    tiled.push_back({323, 16});
    // One JPEG strip of 120 scans, and two strips over the same bytes.
    std::vector<TiffEntry> jpegStrips = page(100, 100);
    jpegStrips[3] = {259, 7, 3};
    jpegStrips[5] = {273, 8 + 2 + 12 * 9 + 4 + 64}; // past the directory and tiff()'s 64 bytes
    jpegStrips[8] = {279, 2 + 120 * 2};
    QByteArray scans = QByteArray("\xff\xd8", 2);
    for (int i = 0; i < 120; ++i)
        scans += QByteArray("\xff\xda", 2);
    std::vector<TiffEntry> overlapping = page(100, 100);
    overlapping[3] = {259, 7, 3};
    overlapping[8] = {279, 60};
    std::vector<TiffEntry> deep = page(100, 100);
    deep[2] = {258, 32, 3};
    deep[6] = {277, 4, 3};
    const RefusedCase cases[] = {
        {"TiffWide", tiff(page(40000, 10)), "the image is 40000 x 10" + OverTheLimit},
        {"TiffBigEndianTooMany", tiff(page(9000, 9000), true), "the image is 9000 x 9000" + OverTheLimit},
        {"TiffSecondPage", tiff(page(10, 10), false, page(64000, 1001)), "the image is 64000 x 1001" + OverTheLimit},
        {"TiffTile", tiff(tiled), "the TIFF tile is 65536 x 16" + OverTheLimit},
        {"TiffDeepPixels", tiff(deep), "the TIFF has 128 bits a pixel, over the limit of 64"},
        {"TiffJpegStripOfManyScans", tiff(jpegStrips) + scans, "a JPEG strip of the TIFF has 120 scans, over the limit of 100"},
        {"TiffStripsOverlapping", tiffWithRepeatedStrip(overlapping), "the TIFF's strips overlap"},
        {"BigTiff", QByteArray("II+\0\x08\0\0\0", 8) + QByteArray(32, '\0'), "BigTIFF files are not read"},
        {"TiffDirectoryPastTheEnd", QByteArray("II*\0\x00\x10\0\0", 8),
         "the TIFF's directory points past the end of the file"},
        {"WebpCanvas", riffWebp(canvas(16384, 16384) + lossless(1, 1)), "the WebP canvas is 16384 x 16384" + OverTheLimit},
        {"WebpFrameBeyond", riffWebp(canvas(100, 100) + frame(8000, 8000, 8000, 8000, lossless(1, 1))),
         "the WebP frame is 16000 x 16000" + OverTheLimit},
        {"WebpFramesBitstream", riffWebp(canvas(100, 100) + frame(0, 0, 100, 100, lossy(16383, 16383))),
         "the image is 16383 x 16383" + OverTheLimit},
        {"WebpLossless", riffWebp(lossless(16384, 16384)), "the image is 16384 x 16384" + OverTheLimit},
        {"WebpLossy", riffWebp(lossy(16383, 4000)), "the image is 16383 x 4000" + OverTheLimit},
        {"TextOverItsLimit", "/* XPM */" + QByteArray(MaxTextImageFileBytes, ' '),
         "the file is 134217737 bytes of text (XPM, XBM or ASCII PNM), over the limit of 134217728"},
    };
    for (const RefusedCase &c : cases) {
        const ImageFileResult result = readImageBytes(c.bytes, ImageRole::Picture);
        EXPECT_EQ(result.error, c.error) << c.name;
        EXPECT_TRUE(result.image.isNull()) << c.name;
    }
}

TEST(ImageFormatsTest, TheWalksStopAtDamageAndAtDirectoryLoops)
{
    // A directory whose next points back at itself, and a WebP cut inside a chunk.
    QByteArray looped = tiff(page(3, 2));
    qToLittleEndian<quint32>(8, looped.data() + 8 + 2 + 12 * 9);
    const ImageHeaderFacts loop = scanImageHeader(looped);
    EXPECT_EQ(loop.format, "tiff");
    ASSERT_EQ(loop.sizes.size(), 1u);
    EXPECT_EQ(loop.sizes[0].size, QSize(3, 2));

    // A JPEG strip that starts past the end of the file (the fuzzer's: the
    // count of its scans once never ended).
    std::vector<TiffEntry> farStrip = page(3, 2);
    farStrip[3] = {259, 7, 3};
    farStrip[5] = {273, 0xef000008u};
    const ImageHeaderFacts far = scanImageHeader(tiff(farStrip));
    EXPECT_EQ(far.jpegScans, 0);
    EXPECT_EQ(far.malformed, "");

    const QByteArray whole = riffWebp(canvas(5, 4) + lossless(5, 4));
    for (qsizetype cut = 0; cut <= whole.size(); ++cut) {
        const ImageHeaderFacts facts = scanImageHeader(whole.left(cut));
        for (const DeclaredSize &declared : facts.sizes)
            EXPECT_EQ(declared.size, QSize(5, 4)) << cut;
    }
    EXPECT_EQ(scanImageHeader(whole).sizes.size(), 2u);
}

} // namespace
