#include "ImgHolder.h"

#include "CheckedImage.h"
#include "ExactSample.h"

#include <cmath>
#include <cstdlib>

namespace {

using Extended = long double;

int startCount = 0;

// The exact steps live in ExactSample.h, shared with the vector kernel's
// fallback.
using ExactSample::placeCoordinate;

} // namespace

QList<QRgb> CreateGrayPalette()
{
    QList<QRgb> palette(256);
    for (int i = 0; i < 256; ++i)
        palette[i] = qRgb(255 - i, 255 - i, 255 - i);
    return palette;
}

QImage CreateGrayImage(int width, int height)
{
    QImage image = allocatedOrThrow(width, height, QImage::Format_Indexed8);
    image.setColorTable(CreateGrayPalette());
    image.fill(0);
    return image;
}

std::uint8_t DarknessOf(QRgb colour)
{
    // The nearest entry of the inverted gray palette by squared RGB distance:
    // the rounded mean can never be a tie.
    const int level = (qRed(colour) + qGreen(colour) + qBlue(colour) + 1) / 3;
    return static_cast<std::uint8_t>(255 - level);
}

void TImageHolder::ConvertToGray(const QImage &source, QImage &dest)
{
    // Unpremultiplied 8-bit channels whatever the source's format, so alpha
    // takes no part in the colour.
    FWorkBitmap = convertedOrThrow(source, QImage::Format_ARGB32);
    const int width = FWorkBitmap.width();
    const int height = FWorkBitmap.height();
    for (int y = 0; y < height; ++y) {
        const auto *in = reinterpret_cast<const QRgb *>(FWorkBitmap.constScanLine(y));
        std::uint8_t *out = dest.scanLine(y);
        for (int x = 0; x < width; ++x)
            out[x] = DarknessOf(in[x]);
    }
}

void TImageHolder::SetPicture(const QImage &bitmap)
{
    FPictureWidth = bitmap.width();
    FPictureHeight = bitmap.height();
    FGrayPicture = CreateGrayImage(FPictureWidth, FPictureHeight);
    ConvertToGray(bitmap, FGrayPicture);
}

void TImageHolder::AddTemplate(const QImage &bitmap)
{
    if (FTemplates.empty()) {
        FTemplateWidth = bitmap.width();
        FTemplateHeight = bitmap.height();
    }
    if (bitmap.width() != FTemplateWidth || bitmap.height() != FTemplateHeight)
        return;
    QImage gray = CreateGrayImage(FTemplateWidth, FTemplateHeight);
    ConvertToGray(bitmap, gray);
    FTemplates.push_back(std::move(gray));
}

void TImageHolder::PrepareTemplates()
{
    const int n = TemplateCount();
    for (int i = 0; i < n; ++i)
        PrepareTemplate(Templates(i));
}

double TEvalFitness::CalcFitness(int index, double x, double y, double angleDeg, double scale)
{
    if (index < 0 || index >= TemplateCount())
        return 0.0;
    const QImage &templ = Templates(index);
    const int w = FTemplateWidth;
    const int h = FTemplateHeight;

    FOutline.ShiftX = x;
    FOutline.ShiftY = y;
    FOutline.Angle = DegToRad(angleDeg);
    FOutline.Scale = scale;
    FOutline.SetRect(TRect{0, 0, w, h});
    FOutline.UpdateCenter();

    if (FSample.width() != w || FSample.height() != h)
        FSample = CreateGrayImage(w, h);
    else
        FSample.fill(0);
    if (w <= 0 || h <= 0)
        return 0.0;
    if (!kernel_.scalarForced())
        return kernel_.evaluate(FGrayPicture, templ, FOutline, FSample);

    const int pw = FPictureWidth;
    const int ph = FPictureHeight;
    const std::uint8_t *picture = FGrayPicture.constBits();
    const qsizetype pictureStride = FGrayPicture.bytesPerLine();
    std::uint8_t *sample = FSample.bits();
    const qsizetype sampleStride = FSample.bytesPerLine();
    const std::uint8_t *templateBits = templ.constBits();
    const qsizetype templateStride = templ.bytesPerLine();

    // The sine and cosine are the same values at every point, so they are
    // taken once, and so are their products with each column's and each
    // row's offset; everything else follows TransformPoint step by step.
    // Each row is placed in two passes, one per coordinate, and sampled in a
    // third: short loops whose iterations do not depend on each other
    // overlap far better than one long chain of x87 stores and loads per
    // pixel, and the results are the same.
    const TPointEx center = FOutline.Center;
    const Extended sine = sinl(Extended(FOutline.Angle));
    const Extended cosine = cosl(Extended(FOutline.Angle));
    const Extended factor = scale;
    placedX_.resize(static_cast<std::size_t>(w));
    placedY_.resize(static_cast<std::size_t>(w));
    columnTerms_.resize(2 * static_cast<std::size_t>(w));
    double *placedX = placedX_.data();
    double *placedY = placedY_.data();
    Extended *cosineDx = columnTerms_.data();
    Extended *sineDx = cosineDx + w;
    for (int c = 0; c < w; ++c) {
        const double dx = static_cast<double>(Extended(c) - Extended(center.X));
        cosineDx[c] = cosine * dx;
        sineDx[c] = sine * dx;
    }

    std::int64_t sad = 0;
    for (int r = 0; r < h; ++r) {
        const double dy = static_cast<double>(Extended(r) - Extended(center.Y));
        const Extended sineDy = sine * dy;
        const Extended cosineDy = cosine * dy;
        for (int c = 0; c < w; ++c)
            placedX[c] = placeCoordinate(cosineDx[c] - sineDy, center.X, factor, x);
        for (int c = 0; c < w; ++c)
            placedY[c] = placeCoordinate(sineDx[c] + cosineDy, center.Y, factor, y);

        std::uint8_t *sampleRow = sample + r * sampleStride;
        const std::uint8_t *templateRow = templateBits + r * templateStride;
        for (int c = 0; c < w; ++c) {
            const std::uint8_t value =
                ExactSample::samplePoint(picture, pictureStride, pw, ph, placedX[c], placedY[c]);
            sampleRow[c] = value;
            sad += std::abs(static_cast<int>(value) - static_cast<int>(templateRow[c]));
        }
    }
    // Widened before multiplying: a template too large for a 32-bit divisor
    // is refused where it is loaded, and must not overflow here either.
    const std::int64_t n = static_cast<std::int64_t>(h) * 255 * w;
    return static_cast<double>(1.0L - static_cast<Extended>(sad) / static_cast<Extended>(n));
}

void TEvalFitness::sharePicturesOf(const TEvalFitness &prepared)
{
    FPictureWidth = prepared.FPictureWidth;
    FPictureHeight = prepared.FPictureHeight;
    FTemplateWidth = prepared.FTemplateWidth;
    FTemplateHeight = prepared.FTemplateHeight;
    // QImage copies share their pixels until one is written to, and these never are.
    FGrayPicture = prepared.FGrayPicture;
    FTemplates = prepared.FTemplates;
    kernel_.sharePreparedPicture(prepared.kernel_);
}

void ImgHolderStart()
{
    if (startCount++ == 0)
        EvalFitness = new TEvalFitness;
}

void ImgHolderFinish()
{
    if (--startCount == 0) {
        delete EvalFitness;
        EvalFitness = nullptr;
    }
}
