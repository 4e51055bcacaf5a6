// The labels of the annotated picture: whole wherever the placement lies.
#include "ResultDisplay.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

// White is the labels' ink only: the picture is gray and the outlines blue.
int whitePixels(const QImage &image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += image.pixel(x, y) == qRgb(255, 255, 255);
    return count;
}

int labelInkAt(double x, double y)
{
    QImage image(300, 120, QImage::Format_RGB32);
    image.fill(qRgb(128, 128, 128));
    QPainter canvas(&image);
    DrawLabelledPlacements(canvas, TRect{0, 0, 24, 24}, {{{x, y, 1.0, 0.0}, "1 present 0.97"}});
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

} // namespace
