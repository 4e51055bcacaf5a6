// The labels of the annotated picture: whole wherever the placement lies.
#include "ResultDisplay.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

int pixelsOf(const QImage &image, QRgb colour)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += image.pixel(x, y) == colour;
    return count;
}

// White is the labels' ink only: the picture is gray and the outlines blue.
int whitePixels(const QImage &image)
{
    return pixelsOf(image, qRgb(255, 255, 255));
}

int labelInkAt(double x, double y, int scale = 1)
{
    QImage image(300 * scale, 120 * scale, QImage::Format_RGB32);
    image.fill(qRgb(128, 128, 128));
    QPainter canvas(&image);
    DrawLabelledPlacements(canvas, TRect{0, 0, 24, 24}, {{{x * scale, y * scale, 1.0 * scale, 0.0}, "1 present 0.97"}},
                           scale);
    canvas.end();
    return whitePixels(image);
}


TEST(LabelledPlacements, ALabelNearTheRightEdgeIsWrittenWhole)
{
    const int inTheOpen = labelInkAt(40, 60);
    ASSERT_GT(inTheOpen, 20);
    EXPECT_EQ(labelInkAt(270, 60), inTheOpen) << "at the right edge";
    EXPECT_EQ(labelInkAt(40, 2), inTheOpen) << "at the top edge, written below";
}

// Viewed whole, a large saved picture shrinks: its outlines and labels grow
// with it, so that they read as on a small one.
TEST(LabelledPlacements, GrowWithTheSavedPicture)
{
    struct Scaled {
        QSize picture;
        int scale;
    };
    for (const Scaled c : {Scaled{{721, 175}, 1}, Scaled{{1999, 800}, 1}, Scaled{{800, 2000}, 2},
                           Scaled{{3000, 2000}, 3}, Scaled{{4096, 4096}, 4}})
        EXPECT_EQ(SavedDrawingScale(c.picture), c.scale) << c.picture.width() << " x " << c.picture.height();

    const int ink = labelInkAt(40, 60);
    for (const int scale : {2, 3})
        EXPECT_EQ(labelInkAt(40, 60, scale), ink * scale * scale) << "every glyph pixel a square of " << scale;

    // The saved picture's outline: twice as wide when twice the size.
    const auto outlinePixels = [](QSize size, double scale) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(qRgb(128, 128, 128));
        QPainter canvas(&image);
        DrawLabelledPlacements(canvas, TRect{0, 0, 32, 32}, {{{100.0 * scale, 100.0 * scale, 2.0 * scale, 0.0}, ""}},
                               SavedDrawingScale(size));
        canvas.end();
        return pixelsOf(image, qRgb(0, 0, 255));
    };
    const int one = outlinePixels({1000, 1000}, 1.0);
    ASSERT_GT(one, 4 * 64);
    EXPECT_NEAR(outlinePixels({2000, 2000}, 2.0), 4 * one, one / 2) << "twice as long and twice as wide";
}

} // namespace
