// Reading an image from bytes: text chunks of a PNG are cut out before the
// decoder sees them, and the pixels are those of the file without them.
#include "ImageFile.h"
#include "ImageHeaderScan.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>
#include <QtEndian>

#include <gtest/gtest.h>

namespace {

QByteArray pngOf(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "PNG").write(image);
    return bytes;
}

QByteArray pngChunk(const QByteArray &type, const QByteArray &data)
{
    quint32 crc = 0xffffffffu;
    for (const char ch : type + data) {
        crc ^= static_cast<quint8>(ch);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    QByteArray length(4, '\0');
    qToBigEndian(static_cast<quint32>(data.size()), length.data());
    QByteArray check(4, '\0');
    qToBigEndian(~crc, check.data());
    return length + type + data + check;
}

QImage smallPicture()
{
    QImage picture(5, 3, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb(x * 50, y * 90, (x + y) * 20));
    return picture;
}

// qCompress puts a 4-byte length before the zlib stream.
QByteArray deflated(const QByteArray &text)
{
    return qCompress(text, 9).mid(4);
}

struct TextChunkCase {
    const char *name;
    QByteArray type;
    QByteArray data;
};

const TextChunkCase TextChunks[] = {
    {"tEXt", "tEXt", QByteArray("Comment\0plain", 13)},
    {"zTXt", "zTXt", QByteArray("Comment\0\0", 9) + deflated(QByteArray(4096, 'a'))},
    {"compressed iTXt", "iTXt", QByteArray("Comment\0\1\0\0\0", 12) + deflated(QByteArray(4096, 'b'))},
    {"plain iTXt", "iTXt", QByteArray("Comment\0\0\0\0\0plain", 17)},
};

TEST(ImageFileTest, TextChunksAreCutOutBeforeDecodingAndThePixelsStayTheSame)
{
    const QByteArray plain = pngOf(smallPicture());
    const QImage expected = readImageBytes(plain, ImageRole::Picture).image.convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(expected.isNull());
    for (const TextChunkCase &c : TextChunks) {
        // After the header, and once more before the end.
        const QByteArray chunk = pngChunk(c.type, c.data);
        const QByteArray withText = plain.left(33) + chunk + plain.left(plain.size() - 12).mid(33) + chunk
            + plain.right(12);
        const ImageHeaderFacts facts = scanImageHeader(withText);
        ASSERT_EQ(facts.pngTextChunks.size(), 2u) << c.name;
        EXPECT_EQ(facts.pngTextChunks[0].offset, 33) << c.name;
        EXPECT_EQ(facts.pngTextChunks[0].length, chunk.size()) << c.name;
        EXPECT_EQ(facts.pngTextChunks[1].offset, withText.size() - 12 - chunk.size()) << c.name;

        const ImageFileResult result = readImageBytes(withText, ImageRole::Picture);
        ASSERT_EQ(result.error, "") << c.name;
        EXPECT_EQ(result.warning, "") << c.name;
        EXPECT_EQ(result.image.convertToFormat(QImage::Format_RGB32), expected) << c.name;
        EXPECT_TRUE(result.image.textKeys().isEmpty()) << c.name << ": the decoder read the text";
    }
}

// A text chunk may declare more bytes than the file holds, and the decoder
// would take all of them at once (the fuzzer's 1.1 GB for a 180-byte file):
// it goes with the rest of the file, which then ends without its last
// chunk and is refused as any cut file is.
TEST(ImageFileTest, ATextChunkRunningPastTheEndIsCutWithTheRestOfTheFile)
{
    const QByteArray plain = pngOf(smallPicture());
    const QByteArray withoutEnd = plain.left(plain.size() - 12);
    const QByteArray chunkStart = QByteArray("\x45\x4e\x44\x2e", 4) + "iTXtComment";
    const QByteArray truncated = withoutEnd + chunkStart;
    const ImageHeaderFacts facts = scanImageHeader(truncated);
    ASSERT_EQ(facts.pngTextChunks.size(), 1u);
    EXPECT_EQ(facts.pngTextChunks[0].offset, withoutEnd.size());
    EXPECT_EQ(facts.pngTextChunks[0].length, chunkStart.size());

    const ImageFileResult result = readImageBytes(truncated, ImageRole::Picture);
    EXPECT_EQ(result.error, "cannot decode the image (Unable to read image data)");
    EXPECT_TRUE(result.image.isNull());
}

} // namespace
