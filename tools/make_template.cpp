// Cuts the stored template out of the picture: the picture's own sample under
// a placement that the genome reaches exactly, so that fitness 1.0 exists.
//
//   make_template PICTURE RAW_X RAW_Y RAW_SCALE RAW_ANGLE OUTPUT.bmp
//
// The raw values are the four decoded gene groups, each 0..255.
#include "ImgHolder.h"
#include "PlacementGenome.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImage>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>

namespace {

constexpr int TemplateSide = 32;

std::optional<int> parseRawValue(std::string_view text)
{
    int value = -1;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < 0 || value > 255)
        return std::nullopt;
    return value;
}

// The sample as gray (darkness d shows as 255 - d), 24 bits per pixel.
QImage grayColourImage(const QImage &sample)
{
    QImage image(sample.size(), QImage::Format_RGB888);
    for (int y = 0; y < sample.height(); ++y) {
        const std::uint8_t *in = sample.constScanLine(y);
        std::uint8_t *out = image.scanLine(y);
        for (int x = 0; x < sample.width(); ++x) {
            const auto level = static_cast<std::uint8_t>(255 - in[x]);
            out[3 * x] = out[3 * x + 1] = out[3 * x + 2] = level;
        }
    }
    return image;
}

// Qt writes BMP in the depth of the image's format; the stored pictures must
// be 24-bit, uncompressed, bottom-up and without a colour table.
bool isPlain24BitBmp(const QByteArray &bytes)
{
    auto field = [&](int offset, int size) {
        std::int64_t value = 0;
        for (int i = size - 1; i >= 0; --i)
            value = value * 256 + static_cast<std::uint8_t>(bytes.at(offset + i));
        return value;
    };
    constexpr int headerSize = 54;
    return bytes.size() >= headerSize && bytes.startsWith("BM") && field(10, 4) == headerSize
        && field(14, 4) == 40 && field(22, 4) > 0 /* positive height: bottom-up */
        && field(28, 2) == 24 && field(30, 4) == 0 /* BI_RGB */ && field(46, 4) == 0;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 7) {
        std::fprintf(stderr, "usage: make_template PICTURE RAW_X RAW_Y RAW_SCALE RAW_ANGLE OUTPUT.bmp\n");
        return 2;
    }
    int raw[4];
    for (int i = 0; i < 4; ++i) {
        const std::optional<int> value = parseRawValue(argv[2 + i]);
        if (!value) {
            std::fprintf(stderr, "make_template: '%s' is not a raw value 0..255\n", argv[2 + i]);
            return 2;
        }
        raw[i] = *value;
    }
    const QImage picture(QString::fromLocal8Bit(argv[1]));
    if (picture.isNull()) {
        std::fprintf(stderr, "make_template: cannot read the picture %s\n", argv[1]);
        return 1;
    }

    TEvalFitness evaluator;
    evaluator.SetPicture(picture);
    evaluator.ClearTemplates();
    QImage dummy(TemplateSide, TemplateSide, QImage::Format_RGB888);
    dummy.fill(Qt::white);
    evaluator.AddTemplate(dummy);
    evaluator.PrepareTemplates();

    // The genes are set by hand; the generator is never drawn from.
    MersenneTwister random;
    GaContext ga(random);
    TGenoTypeMatch placement(ga, &evaluator);
    placement.FRawX = raw[0];
    placement.FRawY = raw[1];
    placement.FRawScale = raw[2];
    placement.FRawAngle = raw[3];
    placement.MapToPlacement();
    evaluator.CalcFitness(0, placement.FPosX, placement.FPosY, placement.FAngle, placement.FScale);
    const QImage templ = grayColourImage(evaluator.FSample);

    // Encode in memory first so a failed or wrongly formatted write is caught
    // before anything reaches the output file.
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        if (!templ.save(&buffer, "BMP") || !isPlain24BitBmp(bytes)) {
            std::fprintf(stderr, "make_template: Qt did not encode a plain 24-bit BMP\n");
            return 1;
        }
    }
    QFile output(QString::fromLocal8Bit(argv[6]));
    if (!output.open(QIODevice::WriteOnly) || output.write(bytes) != bytes.size() || !output.flush()) {
        std::fprintf(stderr, "make_template: cannot write %s: %s\n", argv[6], qPrintable(output.errorString()));
        return 1;
    }
    output.close();

    // The written template must match its own placement exactly.
    evaluator.ClearTemplates();
    evaluator.AddTemplate(QImage(QString::fromLocal8Bit(argv[6])));
    const double fitness =
        evaluator.CalcFitness(0, placement.FPosX, placement.FPosY, placement.FAngle, placement.FScale);
    std::printf("raw %d %d %d %d -> FPosX %d FPosY %d FScale %.17g FAngle %.17g, fitness %.17g\n", raw[0], raw[1],
                raw[2], raw[3], placement.FPosX, placement.FPosY, placement.FScale, placement.FAngle, fitness);
    return fitness == 1.0 ? 0 : 1;
}
