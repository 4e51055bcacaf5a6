// The same pixels in PNG, TIFF and WebP give the same run, bit for bit,
// through the real program; a 16-bit TIFF gives the run of its 8-bit
// darkness.
#include "CliProcess.h"
#include "EightBitChannels.h"
#include "TextFiles.h"

#include <QImage>
#include <QImageWriter>

#include <gtest/gtest.h>

#include <string>

namespace {

class GamatchCliFormatsTest : public testing::Test {
protected:
    static void SetUpTestSuite() { scratch = makeScratchFolder(); }
    static void TearDownTestSuite() { removeScratchFolder(scratch); }
    static std::string path(const std::string &name) { return scratch + "/" + name; }

    static void write(const QImage &image, const std::string &name, const char *format)
    {
        QImageWriter writer(QString::fromStdString(path(name)), format);
        writer.setQuality(100); // lossless WebP
        ASSERT_TRUE(writer.write(image)) << name << ": " << writer.errorString().toStdString();
    }

    // The trace of a short run on the picture, with the same template.
    static std::string trace(const std::string &picture)
    {
        const std::string out = path(picture + ".csv");
        const CliOutcome outcome = runCli({"--picture", path(picture), "--template", path("template.png"), "--seed",
                                           "7", "--generations", "20", "--trace", out, "--quiet"},
                                          scratch);
        EXPECT_EQ(outcome.exitCode, 0) << picture << ": " << outcome.err;
        return readFile(out);
    }

    static inline std::string scratch;
};

QImage pattern(QImage::Format format)
{
    QImage image(160, 120, format);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixelColor(x, y, QColor::fromRgba64((x * 977 + y * 31) & 0xffff, (x * y * 61) & 0xffff,
                                                         (y * 1301) & 0xffff));
    return image;
}

TEST_F(GamatchCliFormatsTest, TiffAndWebpRunAsThePngOfTheirPixels)
{
    const QImage picture = pattern(QImage::Format_RGB32);
    write(picture.copy(40, 30, 24, 24), "template.png", "png");
    write(picture, "picture.png", "png");
    write(picture, "picture.tif", "tiff");
    write(picture, "picture.webp", "webp");
    const std::string png = trace("picture.png");
    ASSERT_FALSE(png.empty());
    EXPECT_EQ(trace("picture.tif"), png);
    EXPECT_EQ(trace("picture.webp"), png);
}

TEST_F(GamatchCliFormatsTest, SixteenBitTiffRunsAsItsEightBitChannels)
{
    const QImage deep = pattern(QImage::Format_RGBX64);
    write(deep.convertToFormat(QImage::Format_RGB32).copy(40, 30, 24, 24), "template.png", "png");
    write(deep, "deep.tif", "tiff");
    write(withEightBitChannels(deep), "exact.png", "png");
    // Each channel rounded alone, as the program did before, differs from
    // the exact rule on this pattern, and so does its run.
    write(deep.convertToFormat(QImage::Format_RGB32), "rounded.png", "png");
    const std::string sixteen = trace("deep.tif");
    ASSERT_FALSE(sixteen.empty());
    EXPECT_EQ(sixteen, trace("exact.png"));
    EXPECT_NE(sixteen, trace("rounded.png"));
}

} // namespace
