/*
 * Checks that a picture or template given to a TImageHolder ends up as an indexed gray image whose
 * bytes are darkness, 0 for white and 255 for black. Most tests build a small QImage, pass it to
 * SetPicture or AddTemplate and compare the stored bytes with values worked out by hand. Others
 * pin down the rules of the template list: one common size, kept order and checked indexes. The
 * last test leaves the store aside and follows the global EvalFitness through nested start and
 * finish calls, which must balance.
 */
#include "GrayImageBytes.h"
#include "ImgHolder.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <stdexcept>
#include <vector>

namespace {

// An image of one row holding the given pixels; an indexed one holds them
// in its colour table, in order.
QImage rowOf(const std::vector<QRgb> &colours, QImage::Format format)
{
    const int width = static_cast<int>(colours.size());
    if (format == QImage::Format_Indexed8) {
        // Pixel x simply holds index x, so the row can carry at most 256 colours.
        QImage indexed(width, 1, QImage::Format_Indexed8);
        indexed.setColorTable(QList<QRgb>(colours.begin(), colours.end()));
        for (int x = 0; x < width; ++x)
            indexed.scanLine(0)[x] = static_cast<uchar>(x);
        return indexed;
    }
    // In ARGB32 setPixel takes a colour, not an index, so the pixels are written there and Qt
    // converts the finished row to the wanted format.
    QImage image(width, 1, QImage::Format_ARGB32);
    for (int x = 0; x < image.width(); ++x)
        image.setPixel(x, 0, colours[static_cast<std::size_t>(x)]);
    return image.convertToFormat(format);
}

QImage filled(int width, int height, QRgb colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

TEST(GrayImage, PaletteEntryShowsInvertedGray)
{
    // The palette undoes the inversion for display: a byte of 0 is shown as white and 255 as
    // black. The size is asserted first because the loop reads 256 entries.
    const QList<QRgb> palette = CreateGrayPalette();
    ASSERT_EQ(palette.size(), 256);
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(palette[i], qRgb(255 - i, 255 - i, 255 - i)) << i;

    // QImage pads a row of 3 bytes to 4, so the six expected zeros also show that padding is left
    // out of the comparison.
    const QImage image = CreateGrayImage(3, 2);
    EXPECT_EQ(image.format(), QImage::Format_Indexed8);
    EXPECT_EQ(image.size(), QSize(3, 2));
    EXPECT_EQ(image.colorTable(), palette);
    EXPECT_EQ(bytesOf(image), std::vector<int>(6, 0));
}

TEST(DarknessOf, IsTheInvertedRoundedMean)
{
    struct Case {
        QRgb colour;
        int darkness;
    };
    // Darkness is 255 minus the rounded mean of the three channels. For (10, 20, 31) the sum 61
    // gives 20.33, rounded to 20, hence 235; for (255, 255, 254) the mean 254.67 rounds up to 255,
    // hence 0. The last two cases differ in alpha alone, which must not count.
    const Case cases[] = {
        {qRgb(255, 255, 255), 0},
        {qRgb(0, 0, 0), 255},
        {qRgb(1, 1, 1), 254},
        {qRgb(128, 128, 128), 127},
        {qRgb(254, 254, 254), 1},
        {qRgb(255, 0, 0), 170},
        {qRgb(0, 0, 255), 170},
        // Means 1/3 and 2/3 round to 0 and 1.
        {qRgb(1, 0, 0), 255},
        {qRgb(2, 0, 0), 254},
        {qRgb(10, 20, 31), 235},
        {qRgb(255, 255, 254), 0},
        {qRgba(100, 100, 100, 0), 155},
        {qRgba(100, 100, 100, 200), 155},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DarknessOf(c.colour), c.darkness) << std::hex << c.colour;
}

TEST(TImageHolder, NewStoreIsEmpty)
{
    TImageHolder store;
    EXPECT_EQ(store.FPictureWidth, 0);
    EXPECT_EQ(store.FPictureHeight, 0);
    EXPECT_EQ(store.FTemplateWidth, 0);
    EXPECT_EQ(store.FTemplateHeight, 0);
    EXPECT_EQ(store.TemplateCount(), 0);
    // With no templates both calls must be harmless and leave the count at zero.
    store.PrepareTemplates();
    store.ClearTemplates();
    EXPECT_EQ(store.TemplateCount(), 0);
}

TEST(TImageHolder, PictureAndTemplatesHoldDarknessRowZeroAtTop)
{
    // Top row white, grays and a colour; bottom row black, a colour and grays.
    QImage source(4, 2, QImage::Format_RGB32);
    const QRgb top[] = {qRgb(255, 255, 255), qRgb(200, 200, 200), qRgb(3, 3, 3), qRgb(255, 0, 0)};
    const QRgb bottom[] = {qRgb(0, 0, 0), qRgb(10, 20, 31), qRgb(254, 254, 254), qRgb(100, 100, 100)};
    for (int x = 0; x < 4; ++x) {
        source.setPixel(x, 0, top[x]);
        source.setPixel(x, 1, bottom[x]);
    }
    // Row 0 comes first: 200 becomes 55, 3 becomes 252 and pure red, with mean 85, becomes 170. A
    // store that kept its rows bottom up would start with 255.
    const std::vector<int> expected{0, 55, 252, 170, 255, 235, 1, 155};

    TImageHolder store;
    store.SetPicture(source);
    store.AddTemplate(source);
    EXPECT_EQ(store.FPictureWidth, 4);
    EXPECT_EQ(store.FPictureHeight, 2);
    // The cast gives both pointers the same const type, without which the element type of the
    // braced list could not be deduced.
    for (const QImage *gray : {static_cast<const QImage *>(&store.FGrayPicture), &store.Templates(0)}) {
        EXPECT_EQ(gray->format(), QImage::Format_Indexed8);
        EXPECT_EQ(gray->colorTable(), CreateGrayPalette());
        EXPECT_EQ(bytesOf(*gray), expected);
    }
}

struct SourceFormat {
    QImage::Format format;
    const char *name;
};

// GoogleTest finds this by argument-dependent lookup and prints the name instead of the raw bytes
// of the struct.
void PrintTo(const SourceFormat &format, std::ostream *os)
{
    *os << format.name;
}

class SourceFormatTest : public ::testing::TestWithParam<SourceFormat> {};

TEST_P(SourceFormatTest, GrayLevelsBecomeTheirInverse)
{
    // Equal channels keep the values the same in colour and grayscale formats, so one expected row
    // serves all parameters.
    const std::vector<QRgb> grays{qRgb(0, 0, 0), qRgb(1, 1, 1), qRgb(127, 127, 127), qRgb(200, 200, 200),
                                  qRgb(255, 255, 255)};
    const QImage source = rowOf(grays, GetParam().format);
    ASSERT_EQ(source.format(), GetParam().format);

    TImageHolder store;
    store.SetPicture(source);
    store.AddTemplate(source);
    const std::vector<int> expected{255, 254, 128, 55, 0};
    EXPECT_EQ(bytesOf(store.FGrayPicture), expected);
    EXPECT_EQ(bytesOf(store.Templates(0)), expected);
}

// The lambda turns each name into a test name suffix, so names must be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(AnyFormat, SourceFormatTest,
                         ::testing::Values(SourceFormat{QImage::Format_RGB32, "RGB32"},
                                           SourceFormat{QImage::Format_ARGB32, "ARGB32"},
                                           SourceFormat{QImage::Format_ARGB32_Premultiplied, "Premultiplied"},
                                           SourceFormat{QImage::Format_RGB888, "RGB888"},
                                           SourceFormat{QImage::Format_Grayscale8, "Grayscale8"},
                                           SourceFormat{QImage::Format_Grayscale16, "Grayscale16"},
                                           SourceFormat{QImage::Format_Indexed8, "Indexed8"}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(TImageHolder, IndexedSourceIsMatchedThroughItsOwnPalette)
{
    // Indexes that mean nothing in the gray palette: only the colours count.
    QImage source(4, 1, QImage::Format_Indexed8);
    source.setColorTable({qRgb(255, 0, 0), qRgb(0, 0, 255), qRgb(30, 30, 30), qRgb(255, 255, 255)});
    const uchar indexes[] = {3, 2, 1, 0};
    for (int x = 0; x < 4; ++x)
        source.scanLine(0)[x] = indexes[x];

    TImageHolder store;
    store.SetPicture(source);
    // Indexes 3, 2, 1, 0 stand for white, gray 30, blue and red. Copying the indexes instead of
    // looking up their colours would give 3, 2, 1, 0.
    EXPECT_EQ(bytesOf(store.FGrayPicture), (std::vector<int>{0, 225, 170, 170}));
}

TEST(TImageHolder, GrayImageOfTheStoreIsReadBackUnchanged)
{
    // The round trip holds because byte 7 is shown as gray 248, whose darkness is 7 again.
    QImage source = CreateGrayImage(3, 1);
    source.scanLine(0)[0] = 7;
    source.scanLine(0)[1] = 128;
    source.scanLine(0)[2] = 255;
    TImageHolder store;
    store.SetPicture(source);
    EXPECT_EQ(bytesOf(store.FGrayPicture), (std::vector<int>{7, 128, 255}));
}

TEST(TImageHolder, TemplateOfAnotherSizeIsIgnored)
{
    TImageHolder store;
    store.AddTemplate(filled(4, 3, qRgb(0, 0, 0)));
    // The first template fixed the size at 4 x 3. This one has the same number of pixels and the
    // next the same width, yet both are dropped without an exception, so width and height must
    // each match.
    store.AddTemplate(filled(3, 4, qRgb(0, 0, 0)));
    store.AddTemplate(filled(4, 4, qRgb(0, 0, 0)));
    EXPECT_EQ(store.TemplateCount(), 1);
    EXPECT_EQ(store.FTemplateWidth, 4);
    EXPECT_EQ(store.FTemplateHeight, 3);
    store.AddTemplate(filled(4, 3, qRgb(255, 255, 255)));
    EXPECT_EQ(store.TemplateCount(), 2);
}

TEST(TImageHolder, AfterClearTemplatesAnySizeIsAccepted)
{
    TImageHolder store;
    store.AddTemplate(filled(4, 3, qRgb(0, 0, 0)));
    // Clearing leaves the old size in the fields, so a nonzero size does not mean that a template
    // is held; the next one added sets it anew.
    store.ClearTemplates();
    EXPECT_EQ(store.TemplateCount(), 0);
    EXPECT_EQ(store.FTemplateWidth, 4);
    EXPECT_EQ(store.FTemplateHeight, 3);

    store.AddTemplate(filled(2, 5, qRgb(0, 0, 0)));
    EXPECT_EQ(store.TemplateCount(), 1);
    EXPECT_EQ(store.FTemplateWidth, 2);
    EXPECT_EQ(store.FTemplateHeight, 5);
    EXPECT_EQ(store.Templates(0).size(), QSize(2, 5));
}

TEST(TImageHolder, SecondPictureReplacesSizeAndPixels)
{
    TImageHolder store;
    store.SetPicture(filled(4, 3, qRgb(0, 0, 0)));
    store.SetPicture(filled(2, 1, qRgb(250, 250, 250)));
    EXPECT_EQ(store.FPictureWidth, 2);
    EXPECT_EQ(store.FPictureHeight, 1);
    EXPECT_EQ(store.FGrayPicture.size(), QSize(2, 1));
    EXPECT_EQ(bytesOf(store.FGrayPicture), (std::vector<int>{5, 5}));
}

TEST(TImageHolder, KeepsNoReferenceToTheCallersBitmap)
{
    QImage source = filled(2, 2, qRgb(255, 255, 255));
    TImageHolder store;
    store.SetPicture(source);
    store.AddTemplate(source);
    // If the store still read the caller's pixels, the bytes below would be 255 instead of 0.
    source.fill(qRgb(0, 0, 0));
    EXPECT_EQ(bytesOf(store.FGrayPicture), std::vector<int>(4, 0));
    EXPECT_EQ(bytesOf(store.Templates(0)), std::vector<int>(4, 0));
}

TEST(TImageHolder, TemplatesKeepTheirOrder)
{
    TImageHolder store;
    const int levels[] = {250, 100, 3};
    for (int level : levels)
        store.AddTemplate(filled(2, 2, qRgb(level, level, level)));
    ASSERT_EQ(store.TemplateCount(), 3);
    // Each template is one flat colour, so a single pixel stands for it: levels 250, 100 and 3
    // give 5, 155 and 252. The int makes a failure print a number rather than a character.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(int{store.Templates(i).constScanLine(1)[1]}, 255 - levels[i]) << i;
    store.PrepareTemplates();
    EXPECT_EQ(store.TemplateCount(), 3);
}

TEST(TImageHolder, TemplateIndexOutsideTheListThrows)
{
    TImageHolder store;
    store.AddTemplate(filled(2, 2, qRgb(0, 0, 0)));
    // With one template only index 0 is valid: 1 is the first past the end, and a negative index
    // must be refused too.
    EXPECT_THROW(store.Templates(1), std::out_of_range);
    EXPECT_THROW(store.Templates(-1), std::out_of_range);
}

TEST(ImgHolderStart, CreatesTheEvaluatorOnceAndFreesItOnTheLastFinish)
{
    // Holds only if every earlier test in the process has matched its starts with finishes.
    ASSERT_EQ(EvalFitness, nullptr);
    ImgHolderStart();
    TEvalFitness *const first = EvalFitness;
    ASSERT_NE(first, nullptr);
    ImgHolderStart();
    EXPECT_EQ(EvalFitness, first);
    // Two starts are outstanding, so the first finish must leave the same object alive; only the
    // second frees it, after which `first` must not be dereferenced.
    ImgHolderFinish();
    EXPECT_EQ(EvalFitness, first);
    ImgHolderFinish();
    EXPECT_EQ(EvalFitness, nullptr);
}

} // namespace
