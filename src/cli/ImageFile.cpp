#include "ImageFile.h"

#include "ImgHolder.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QtGlobal>

namespace {

std::string sizeText(QSize size)
{
    return std::to_string(size.width()) + " x " + std::to_string(size.height());
}

// An empty string when the size is acceptable.
std::string checkSize(QSize size, ImageRole role)
{
    if (size.width() <= 0 || size.height() <= 0)
        return "the image has zero size (" + sizeText(size) + ")";
    const long long pixels = static_cast<long long>(size.width()) * size.height();
    if (size.width() > MaxImageSide || size.height() > MaxImageSide || pixels > MaxImagePixels)
        return "the image is " + sizeText(size) + " pixels, over the limit of " + std::to_string(MaxImageSide)
            + " pixels on a side or " + std::to_string(MaxImagePixels) + " pixels in all";
    // The fitness divides by width * height * 255 as a 32-bit integer.
    if (role == ImageRole::Template && pixels > MaxTemplatePixels)
        return "the template has " + std::to_string(pixels) + " pixels, more than the "
            + std::to_string(MaxTemplatePixels) + " the fitness can measure";
    return {};
}

// Qt reports a decoder's trouble as warnings on standard error, a second
// line beside the program's own. While an image is read they are kept
// instead, the last one to explain a failure.
class DecoderWarnings {
public:
    DecoderWarnings() { previous = qInstallMessageHandler(&keep); }
    ~DecoderWarnings()
    {
        qInstallMessageHandler(previous);
        last.clear();
    }
    DecoderWarnings(const DecoderWarnings &) = delete;
    DecoderWarnings &operator=(const DecoderWarnings &) = delete;

    static std::string lastWarning() { return last.toStdString(); }

private:
    static void keep(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        if (type == QtCriticalMsg || type == QtFatalMsg)
            previous(type, context, message);
        else
            last = message.simplified();
    }

    static inline QtMessageHandler previous = nullptr;
    static inline QString last;
};

} // namespace

ImageFileResult readImageFile(const QString &path, ImageRole role)
{
    ImageFileResult result;
    const QFileInfo info(path);
    if (!info.exists()) {
        result.error = "no such file";
        return result;
    }
    if (info.isDir()) {
        result.error = "is a directory, not an image file";
        return result;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.error = "cannot open the file (" + file.errorString().toStdString() + ")";
        return result;
    }
    // A regular file of zero bytes; pipes and devices report no size and go on.
    if (info.isFile() && info.size() == 0) {
        result.error = "the file is empty";
        return result;
    }
    return readImage(file, role);
}

ImageFileResult readImage(QIODevice &device, ImageRole role)
{
    ImageFileResult result;
    QImageReader::setAllocationLimit(ImageAllocationLimitMb);
    const DecoderWarnings warnings;
    QImageReader reader(&device);
    const QSize declared = reader.size();
    if (declared.isValid()) {
        result.error = checkSize(declared, role);
        if (!result.error.empty())
            return result;
    }
    QImage image = reader.read();
    if (image.isNull()) {
        std::string reason = reader.errorString().toStdString();
        if (const std::string warning = DecoderWarnings::lastWarning(); !warning.empty())
            reason += "; " + warning;
        result.error = "cannot decode the image (" + reason + ")";
        return result;
    }
    // Formats that state no size in their header are checked once decoded.
    result.error = checkSize(image.size(), role);
    if (result.error.empty()) {
        result.image = std::move(image);
        result.warning = DecoderWarnings::lastWarning();
    }
    return result;
}
