// Arbitrary bytes as a picture or template file: a clear error or an image
// the store takes and evaluates, never a crash, a hang or an allocation
// beyond the reader's stated limits.
#include "ImageFile.h"
#include "ImgHolder.h"

#include <QBuffer>
#include <QByteArray>
#include <QCoreApplication>

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

constexpr long long MaxEvaluatedTemplatePixels = 1 << 18;
// A megapixel, and an allocation cap of 16 bytes a pixel to match:
// instrumented decoding is about ten times slower than the program's, and
// the 2 s limit per input must fail only on work the headers do not bound.
constexpr long long FuzzPixels = 1 << 20;
constexpr ImageLimits FuzzLimits{MaxImageSide, FuzzPixels, static_cast<int>(FuzzPixels * 16 >> 20)};

void requireOneLine(const std::string &text)
{
    if (text.find('\n') != std::string::npos)
        std::abort();
}

ImageFileResult read(const QByteArray &bytes, ImageRole role)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    ImageFileResult result = readImage(buffer, role, FuzzLimits);
    requireOneLine(result.error);
    requireOneLine(result.warning);
    if (result.error.empty() == result.image.isNull())
        std::abort();
    // Every image leaves the reader in 8 bits a channel.
    if (!result.image.isNull() && result.image.format() != QImage::Format_RGB32
        && result.image.format() != QImage::Format_ARGB32)
        std::abort();
    return result;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // The image plugins are found through the application's library paths.
    static QCoreApplication app(*argc, *argv);
    ImgHolderStart();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const ImageFileResult picture = read(bytes, ImageRole::Picture);
    const ImageFileResult templ = read(bytes, ImageRole::Template);
    if (!picture.image.isNull()) {
        EvalFitness->SetPicture(picture.image);
        if (EvalFitness->FPictureWidth != picture.image.width() || EvalFitness->FPictureHeight != picture.image.height())
            std::abort();
    }
    // The fitness costs time in proportion to the template's pixels, a cost
    // of the search and not of the reader: large templates are read but not
    // evaluated, so that the 2 s limit per input measures the reader.
    if (!templ.image.isNull() && static_cast<long long>(templ.image.width()) * templ.image.height() <= MaxEvaluatedTemplatePixels) {
        EvalFitness->ClearTemplates();
        EvalFitness->AddTemplate(templ.image);
        const double fitness = EvalFitness->CalcFitness(0, 1.0, 2.0, 7.5, 1.25);
        if (!(fitness >= 0.0 && fitness <= 1.0))
            std::abort();
    }
    return 0;
}
