// The header walk on hand-made bytes: what it counts inside entropy data
// and frames, and that damage stops it without reading past the end.
#include "ImageHeaderScan.h"

#include <QByteArray>

#include <gtest/gtest.h>

namespace {

QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray result;
    for (const int value : values)
        result += static_cast<char>(value);
    return result;
}

// SOI, a frame header of 3 x 2 pixels, then `scans` scans whose entropy data
// holds a stuffed 0xFF, a restart marker and fill bytes, none of them a marker.
QByteArray jpegWithScans(int scans)
{
    QByteArray jpeg = bytes({0xff, 0xd8, 0xff, 0xc2, 0, 11, 8, 0, 2, 0, 3, 1, 1, 0x11, 0});
    for (int i = 0; i < scans; ++i)
        jpeg += bytes({0xff, 0xda, 0, 8, 1, 1, 0, 0, 0, 0, 0x12, 0xff, 0x00, 0x34, 0xff, 0xd3, 0x56, 0xff, 0xff});
    return jpeg + bytes({0xff, 0xd9});
}

TEST(ImageHeaderScanTest, JpegScansAreCountedPastStuffedBytesAndRestartMarkers)
{
    for (const int scans : {0, 1, 7, 250}) {
        const ImageHeaderFacts facts = scanImageHeader(jpegWithScans(scans));
        EXPECT_EQ(facts.format, "jpeg");
        EXPECT_EQ(facts.jpegScans, scans);
        ASSERT_EQ(facts.sizes.size(), 1u);
        EXPECT_EQ(facts.sizes[0].size, QSize(3, 2));
    }
}

TEST(ImageHeaderScanTest, GifScreenAndEveryFrameEdgeAreDeclared)
{
    // A 4 x 3 screen, a graphic control extension, frames at (0, 0) 1 x 1 and at (9, 20) 2 x 5.
    const QByteArray gif = QByteArray("GIF89a") + bytes({4, 0, 3, 0, 0, 0, 0})
        + bytes({0x21, 0xf9, 4, 0, 0, 0, 0, 0})
        + bytes({0x2c, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x44, 0x01, 0})
        + bytes({0x2c, 9, 0, 20, 0, 2, 0, 5, 0, 0, 2, 1, 0x44, 0}) + bytes({0x3b});
    const ImageHeaderFacts facts = scanImageHeader(gif);
    ASSERT_EQ(facts.sizes.size(), 3u);
    EXPECT_EQ(facts.sizes[0].size, QSize(4, 3));
    EXPECT_STREQ(facts.sizes[0].what, "GIF screen");
    EXPECT_EQ(facts.sizes[1].size, QSize(1, 1));
    EXPECT_EQ(facts.sizes[2].size, QSize(11, 25));
    EXPECT_STREQ(facts.sizes[2].what, "GIF frame");
}

TEST(ImageHeaderScanTest, StoredRowsPresentFollowTheFileLength)
{
    // 3 x 4 pixels of 24 bits: rows of 12 bytes (9 padded to 4), pixel data at 54.
    for (const int height : {4, -4}) {
        const QByteArray header = QByteArray("BM") + bytes({0, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 3, 0, 0, 0})
            + bytes({height & 0xff, (height >> 8) & 0xff, (height >> 16) & 0xff, (height >> 24) & 0xff})
            + bytes({1, 0, 24, 0}) + QByteArray(24, '\0');
        for (const int rowsPresent : {0, 2, 4}) {
            const ImageHeaderFacts facts = scanImageHeader(header + QByteArray(12 * rowsPresent + 5, '\0'));
            ASSERT_EQ(facts.sizes.size(), 1u);
            EXPECT_EQ(facts.sizes[0].size, QSize(3, 4));
            EXPECT_EQ(facts.storedRows.declared, 4);
            EXPECT_EQ(facts.storedRows.present, rowsPresent);
            EXPECT_EQ(facts.storedRows.topDown, height < 0);
        }
    }
}

TEST(ImageHeaderScanTest, EveryPrefixOfAValidHeaderIsWalkedWithoutReadingPastIt)
{
    // Under AddressSanitizer a read past the end of the copy fails the test.
    const QByteArray files[] = {jpegWithScans(3), QByteArray("GIF89a") + bytes({4, 0, 3, 0, 0x80, 0, 0}),
                                QByteArray("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16), bytes({0, 0, 1, 0, 2, 0, 0})};
    for (const QByteArray &file : files) {
        for (qsizetype length = 0; length <= file.size(); ++length) {
            const QByteArray prefix(file.constData(), length); // a copy of exactly this length
            scanImageHeader(prefix);
        }
    }
}

} // namespace
