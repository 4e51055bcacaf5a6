// Reading an image: text chunks of a PNG are cut out before the decoder
// sees them, and the pixels are those of the file without them; what is
// not a regular file is refused unopened; a camera-size picture is read
// within its stated memory.
#include "ImageFile.h"
#include "ImageHeaderScan.h"
#include "ScratchFolder.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>
#include <QtEndian>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <string>

namespace {

QByteArray pngOf(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The temporary writer is gone at the end of this statement, so the bytes are complete when
    // returned.
    QImageWriter(&buffer, "PNG").write(image);
    return bytes;
}

QByteArray pngChunk(const QByteArray &type, const QByteArray &data)
{
    // The CRC covers type and data but not the length. It starts as all ones and is inverted when
    // stored.
    quint32 crc = 0xffffffffu;
    for (const char ch : type + data) {
        crc ^= static_cast<quint8>(ch);
        // Subtracting the low bit from zero gives a mask of all ones or all zeros, so the
        // polynomial is applied only when that bit is set.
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
    // The largest channel values are 200, 180 and 120, so none wraps and every pixel has its own
    // colour.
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

// Lengths are given explicitly because the data holds zero bytes, at which a plain C string would
// end.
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
        // The first 33 bytes are the 8-byte signature and the 25-byte IHDR chunk; the last 12 are
        // the empty IEND chunk. One copy goes right after the former and one right before the
        // latter.
        const QByteArray withText = plain.left(33) + chunk + plain.left(plain.size() - 12).mid(33) + chunk
            + plain.right(12);
        const ImageHeaderFacts facts = scanImageHeader(withText);
        ASSERT_EQ(facts.pngTextChunks.size(), 2u) << c.name;
        EXPECT_EQ(facts.pngTextChunks[0].offset, 33) << c.name;
        EXPECT_EQ(facts.pngTextChunks[0].length, chunk.size()) << c.name;
        // Offsets refer to the input as given, so the second one includes the length of the first
        // chunk.
        EXPECT_EQ(facts.pngTextChunks[1].offset, withText.size() - 12 - chunk.size()) << c.name;

        const ImageFileResult result = readImageBytes(withText, ImageRole::Picture);
        ASSERT_EQ(result.error, "") << c.name;
        EXPECT_EQ(result.warning, "") << c.name;
        EXPECT_EQ(result.image.convertToFormat(QImage::Format_RGB32), expected) << c.name;
        // A decoder that had met a chunk would have stored its keyword as a text key.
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

class ImageFileOnDiskTest : public testing::Test {
protected:
    std::string path(const std::string &name) const { return scratch.path(name); }

    ScratchFolder scratch;
};

struct NotRegularCase {
    const char *name;
    std::string error;
};

TEST_F(ImageFileOnDiskTest, WhatIsNotARegularFileIsRefusedWithoutWaitingOnIt)
{
    ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);
    ASSERT_EQ(symlink(path("fifo").c_str(), path("link-to-fifo").c_str()), 0);
    ASSERT_EQ(mkdir(path("folder").c_str(), 0700), 0);
    const int listening = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = path("socket");
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    socketPath.copy(address.sun_path, socketPath.size());
    ASSERT_EQ(bind(listening, reinterpret_cast<const sockaddr *>(&address), sizeof address), 0);
    const NotRegularCase cases[] = {
        {"fifo", "is a FIFO, not an image file"},
        {"link-to-fifo", "is a FIFO, not an image file"},
        {"folder", "is a directory, not an image file"},
        {"socket", "is a socket, not an image file"},
        {"/dev/null", "is a device, not an image file"},
        {"/dev/zero", "is a device, not an image file"},
    };
    // A guard against a hang, not a measure: a FIFO without a writer would
    // block an open for reading forever.
    alarm(60);
    for (const NotRegularCase &c : cases) {
        const std::string file = c.name[0] == '/' ? c.name : path(c.name);
        const ImageFileResult result = readImageFile(file, ImageRole::Picture);
        EXPECT_EQ(result.error, c.error) << c.name;
        EXPECT_TRUE(result.image.isNull()) << c.name;
    }
    alarm(0);
    close(listening);
    // Nobody holds the FIFO open for reading: it was never opened.
    EXPECT_LT(open(path("fifo").c_str(), O_WRONLY | O_NONBLOCK), 0);
    EXPECT_EQ(errno, ENXIO);
}

// 8000 x 6250 pixels of 8-bit gray, read in a child process whose peak
// resident size the kernel reports: the file, the decoded image and its
// 32-bit copy, 6 bytes a pixel, beside the program itself.
TEST_F(ImageFileOnDiskTest, FiftyMegapixelPictureIsReadWithinItsMemoryBound)
{
    constexpr int Width = 8000;
    constexpr int Height = 6250;
    {
        std::ofstream file(path("camera.pgm"), std::ios::binary);
        file << "P5\n" << Width << " " << Height << "\n255\n";
        std::string row(Width, '\0');
        for (int y = 0; y < Height; ++y) {
            for (int x = 0; x < Width; ++x)
                row[x] = static_cast<char>((x ^ y) & 0xff);
            file.write(row.data(), Width);
        }
    }
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const ImageFileResult result = readImageFile(path("camera.pgm"), ImageRole::Picture);
        const int level = (7001 ^ 6002) & 0xff;
        const bool read = result.error.empty() && result.image.size() == QSize(Width, Height)
            && result.image.format() == QImage::Format_RGB32
            && result.image.pixel(7001, 6002) == qRgb(level, level, level);
        _exit(read ? 0 : 1);
    }
    int status = 0;
    rusage usage{};
    ASSERT_EQ(wait4(child, &status, 0, &usage), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "not read, or not as written";
#if !defined(GAMATCH_ADDRESS_SANITIZER)
    const long long pixels = static_cast<long long>(Width) * Height;
    EXPECT_LT(usage.ru_maxrss * 1024LL, 6 * pixels + (64LL << 20)) << usage.ru_maxrss << " KB";
#endif
}

} // namespace
