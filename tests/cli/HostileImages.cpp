#include "HostileImages.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>
#include <QtEndian>

#include <fstream>
#include <map>

namespace {

void write(const std::string &path, const QByteArray &bytes)
{
    std::ofstream(path, std::ios::binary).write(bytes.constData(), bytes.size());
}

QByteArray encoded(const QImage &image, const char *format, bool progressive = false)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setProgressiveScanWrite(progressive);
    writer.write(image);
    return bytes;
}

QByteArray le16(int value)
{
    return QByteArray(1, char(value & 0xff)) + char((value >> 8) & 0xff);
}

QByteArray le32(int value)
{
    return le16(value & 0xffff) + le16((value >> 16) & 0xffff);
}

QByteArray be32(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

QByteArray pngChunk(const QByteArray &type, const QByteArray &data)
{
    // The CRC of the type and data, as every PNG reader checks it.
    quint32 crc = 0xffffffffu;
    for (const char ch : type + data) {
        crc ^= static_cast<quint8>(ch);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return be32(data.size()) + type + data + be32(~crc);
}

QByteArray progressiveJpegWithRepeatedScans(int scans)
{
    QImage gray(4096, 4096, QImage::Format_Grayscale8);
    gray.fill(128);
    const QByteArray jpeg = encoded(gray, "JPEG", true);
    const qsizetype sos = jpeg.indexOf("\xff\xda");
    const int length = (static_cast<quint8>(jpeg[sos + 2]) << 8) | static_cast<quint8>(jpeg[sos + 3]);
    return jpeg.left(sos) + jpeg.mid(sos, 2 + length).repeated(scans) + "\xff\xd9";
}

QByteArray topDownBmp()
{
    // 4-bit palette of 16 colours, 8192 pixels wide, 8192 rows top-down, no pixel data.
    const QByteArray info = le32(40) + le32(8192) + le32(-8192) + le16(1) + le16(4) + le32(0) + le32(0)
        + le32(2835) + le32(2835) + le32(16) + le32(0);
    const QByteArray palette(64, '\0');
    return "BM" + le32(118) + le32(0) + le32(14 + 40 + 64) + info + palette;
}

QByteArray gifWithScreen(int screenSide, int frameRight)
{
    const QByteArray frame = "\x2c" + le16(0) + le16(0) + le16(1) + le16(1) + QByteArray(1, '\0')
        + QByteArray("\x02\x02\x44\x01\x00", 5);
    QByteArray gif = "GIF89a" + le16(screenSide) + le16(screenSide) + QByteArray(3, '\0') + frame;
    if (frameRight > 0)
        gif += "\x2c" + le16(frameRight - 1) + le16(frameRight - 1) + le16(1) + le16(1) + QByteArray(1, '\0')
            + QByteArray("\x02\x02\x44\x01\x00", 5);
    return gif + "\x3b";
}

// `png` with `chunks` zTXt chunks after its header, each 1 MB of text deflated to about 1 KB.
QByteArray withInflatingText(const QByteArray &png, int chunks)
{
    // qCompress puts a 4-byte length before the zlib stream.
    const QByteArray text = QByteArray("k\0\0", 3) + qCompress(QByteArray(1 << 20, 'a'), 9).mid(4);
    return png.left(33) + pngChunk("zTXt", text).repeated(chunks) + png.mid(33);
}

QByteArray onePixelPng()
{
    QImage pixel(1, 1, QImage::Format_Grayscale8);
    pixel.fill(0);
    return encoded(pixel, "PNG");
}

// 16384 x 1024 pixels of 16-bit RGBA, all zero: 8 bytes a pixel once decoded.
QByteArray blackRgba64Png()
{
    const QByteArray header = be32(16384) + be32(1024) + QByteArray("\x10\x06\x00\x00\x00", 5);
    // Each row: filter type 0, then its samples.
    const QByteArray rows((1 + 16384 * 8) * 1024, '\0');
    return "\x89PNG\r\n\x1a\n" + pngChunk("IHDR", header) + pngChunk("IDAT", qCompress(rows, 9).mid(4))
        + pngChunk("IEND", {});
}

QByteArray iconHoldingHugePng()
{
    const QByteArray ihdr = be32(30000) + be32(30000) + QByteArray("\x08\x00\x00\x00\x00", 5);
    const QByteArray png = "\x89PNG\r\n\x1a\n" + pngChunk("IHDR", ihdr) + pngChunk("IEND", {});
    const QByteArray entry = QByteArray("\x10\x10\x00\x00", 4) + le16(1) + le16(32) + le32(png.size()) + le32(22);
    return le16(0) + le16(1) + le16(1) + entry + png;
}

QByteArray heavyDrawing()
{
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4000\" height=\"4000\">"
        + QByteArray("<circle cx=\"2000\" cy=\"2000\" r=\"1900\" fill=\"red\" opacity=\"0.5\"/>").repeated(20000)
        + "</svg>";
}

// An OS/2 bitmap (12-byte header) of 40 x 30 pixels of 24 bits, holding
// only its first `rows` rows.
QByteArray os2BmpWithRows(int rows)
{
    const int rowBytes = 40 * 3;
    QByteArray bmp = QByteArray("BM") + le32(26 + rowBytes * 30) + le32(0) + le32(26);
    bmp += le32(12) + le16(40) + le16(30) + le16(1) + le16(24);
    return bmp + QByteArray(rowBytes * rows, char(0x80));
}

// An RLE8 bitmap of 40 x 30 pixels whose data stops after `rows` rows, with
// no end-of-bitmap marker.
QByteArray rle8BmpWithRows(int rows)
{
    QByteArray palette;
    for (int i = 0; i < 256; ++i)
        palette += QByteArray(3, char(i)) + char(0);
    QByteArray data;
    for (int row = 0; row < rows; ++row)
        data += QByteArray("\x28\x07\x00\x00", 4); // 40 pixels of colour 7, end of line
    const int offset = 54 + palette.size();
    QByteArray bmp = QByteArray("BM") + le32(offset + data.size()) + le32(0) + le32(offset);
    bmp += le32(40) + le32(40) + le32(30) + le16(1) + le16(8) + le32(1) + le32(data.size()) + le32(2835)
        + le32(2835) + le32(256) + le32(0);
    return bmp + palette + data;
}

// An XBM of 16 x 8 pixels holding the bytes of its first `rows` rows, cut
// off there as a truncated download is.
QByteArray xbmWithRows(int rows)
{
    QByteArray xbm = "#define cut_width 16\n#define cut_height 8\nstatic char cut_bits[] = {\n";
    for (int i = 0; i < 2 * rows; ++i)
        xbm += "0x55, ";
    return xbm;
}

QByteArray bmpMissingRows()
{
    QImage red(40, 30, QImage::Format_RGB32);
    red.fill(qRgb(200, 10, 10));
    const QByteArray bmp = encoded(red, "BMP");
    return bmp.left(bmp.size() - 20 * 40 * 3);
}

QByteArray truncatedPng()
{
    QImage noise(200, 200, QImage::Format_RGB32);
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x)
            noise.setPixel(x, y, qRgb(x * 7 % 256, y * 13 % 256, (x ^ y) % 256));
    const QByteArray png = encoded(noise, "PNG");
    return png.left(png.size() - 30);
}

} // namespace

std::string writeHostileImage(const std::string &folder, const std::string &name)
{
    // Some take seconds to make, and each test process needs one of them.
    static const std::map<std::string, QByteArray (*)()> makers{
        {"scans.jpg", [] { return progressiveJpegWithRepeatedScans(10000); }},
        {"topdown.bmp", [] { return topDownBmp(); }},
        {"screen.gif", [] { return gifWithScreen(8192, 0); }},
        {"latescreen.gif", [] { return gifWithScreen(1, 9000); }},
        {"ztxt.png", [] { return withInflatingText(onePixelPng(), 100); }},
        {"text-under-limit.png", [] { return withInflatingText(onePixelPng(), 62); }},
        {"rgba64.png", [] { return blackRgba64Png(); }},
        {"rgba64-text.png", [] { return withInflatingText(blackRgba64Png(), 62); }},
        {"huge-icon.ico", [] { return iconHoldingHugePng(); }},
        {"drawing.svg", [] { return heavyDrawing(); }},
        {"missing-rows.bmp", [] { return bmpMissingRows(); }},
        {"truncated.png", [] { return truncatedPng(); }},
        {"os2-missing-rows.bmp", [] { return os2BmpWithRows(10); }},
        {"rle8-missing-rows.bmp", [] { return rle8BmpWithRows(10); }},
        {"missing-rows.xbm", [] { return xbmWithRows(3); }},
    };
    const std::string path = folder + "/" + name;
    write(path, makers.at(name)());
    return path;
}
