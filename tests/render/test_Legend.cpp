#include "Legend.h"

#include "ResultDisplay.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

constexpr QRgb Gray = qRgb(90, 90, 90);

QImage grayPicture(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Gray);
    return image;
}

QImage legendAlone()
{
    QImage alone(LegendSize(), QImage::Format_RGB32);
    QPainter canvas(&alone);
    DrawLegend(canvas, QPoint(0, 0));
    return alone;
}

// The colour inside the swatch of each row, from top to bottom.
QRgb swatchCentre(const QImage &image, QPoint legendTopLeft, int row)
{
    // Padding 3, swatch 12 x 5 with a 1-pixel frame, rows 9 pixels apart.
    return image.pixel(legendTopLeft + QPoint(3 + 6, 3 + 1 + 2 + row * 9));
}

} // namespace

TEST(Legend, IsSmallAndSitsInTheTopRightCornerOfAnySurface)
{
    const QSize size = LegendSize();
    EXPECT_LE(size.width(), 60);
    EXPECT_LE(size.height(), 45);
    for (const QSize surface : {QSize(721, 175), QSize(100, 60), QSize(4000, 3000)}) {
        const QRect place = LegendRect(surface);
        EXPECT_EQ(place.size(), size);
        EXPECT_EQ(place.top(), 4);
        EXPECT_EQ(surface.width() - 1 - place.right(), 4);
    }
    // On the stored picture it covers under 2 % of the search area.
    EXPECT_LT(size.width() * size.height() * 50, 721 * 175);
}

TEST(Legend, SwatchesShowTheDisplayColoursInBandOrderWithBlueForTheBest)
{
    QImage image = grayPicture({721, 175});
    AddLegend(image);
    const QPoint topLeft = LegendRect(image.size()).topLeft();
    const QRgb expected[] = {qRgb(255, 0, 0), qRgb(0, 128, 0), qRgb(255, 255, 0), EliteColour().rgb()};
    for (int row = 0; row < 4; ++row)
        EXPECT_EQ(swatchCentre(image, topLeft, row), expected[row]) << "row " << row;
    // The frame around a swatch, the background and the label ink.
    EXPECT_EQ(image.pixel(topLeft + QPoint(3, 4)), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(topLeft + QPoint(1, 1)), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(topLeft), qRgb(0, 0, 0));
    int ink = 0;
    for (int y = 0; y < LegendSize().height() - 2; ++y)
        ink += image.pixel(topLeft + QPoint(22, 1 + y)) == qRgb(0, 0, 0);
    EXPECT_GT(ink, 4) << "no label text where the labels start";
}

TEST(Legend, ChangesNoPixelOutsideItsRectangleAndNeedsNoFontDatabase)
{
    // This test program has no application object: a font lookup would fail.
    QImage image = grayPicture({200, 80});
    AddLegend(image);
    const QRect place = LegendRect(image.size());
    int changedOutside = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            changedOutside += !place.contains(x, y) && image.pixel(x, y) != Gray;
    }
    EXPECT_EQ(changedOutside, 0);
}

TEST(Legend, DrawsTheSamePixelsWhereverItIsPlaced)
{
    const QImage alone = legendAlone();
    QImage onPicture = grayPicture({721, 175});
    AddLegend(onPicture);
    EXPECT_EQ(onPicture.copy(LegendRect(onPicture.size())), alone);
}

TEST(Legend, GrowsWithALargeSavedPictureEachPixelASquare)
{
    const QImage alone = legendAlone();
    QImage large = grayPicture({3000, 2000});
    AddLegend(large);
    const QRect place = LegendRect(large.size(), 3);
    EXPECT_EQ(place.size(), LegendSize() * 3);
    EXPECT_EQ(large.width() - 1 - place.right(), 12);
    EXPECT_EQ(large.copy(place), alone.scaled(alone.size() * 3));
}
