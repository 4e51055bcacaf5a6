#include "ImageFile.h"

#include "DecoderMessages.h"
#include "ImageHeaderScan.h"
#include "ImgHolder.h"
#include "QuotedText.h"

#include <QBuffer>
#include <QIODevice>
#include <QImageReader>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string sizeText(QSize size)
{
    return std::to_string(size.width()) + " x " + std::to_string(size.height());
}

// Both the side and the total are tested, as either can fail alone: 32767 x 600 keeps within the
// default side but has 19660200 pixels. A zero size passes here; checkSize refuses it.
std::string overLimit(const char *what, QSize size, ImageRole role, const ImageLimits &limits)
{
    // Widened before multiplying: the header scan lets sides reach INT_MAX, and their product
    // would overflow an int.
    const long long pixels = static_cast<long long>(size.width()) * size.height();
    if (size.width() > limits.maxSide || size.height() > limits.maxSide || pixels > limits.maxPixels)
        return std::string("the ") + what + " is " + sizeText(size) + " pixels, over the limit of "
            + std::to_string(limits.maxSide) + " pixels on a side or " + std::to_string(limits.maxPixels)
            + " pixels in all";
    // The fitness divides by width * height * 255 as a 32-bit integer.
    if (role == ImageRole::Template && pixels > MaxTemplatePixels)
        return "the template has " + std::to_string(pixels) + " pixels, more than the "
            + std::to_string(MaxTemplatePixels) + " the fitness can measure";
    return {};
}

// An empty string when the size of the image itself is acceptable.
std::string checkSize(QSize size, ImageRole role, const ImageLimits &limits)
{
    if (size.width() <= 0 || size.height() <= 0)
        return "the image has zero size (" + sizeText(size) + ")";
    return overLimit("image", size, role, limits);
}

// The refusals the header walk can make, before any decoder runs.
std::string checkHeaders(const ImageHeaderFacts &facts, ImageRole role, const ImageLimits &limits)
{
    // Comes first because the icon walk stops at such damage, leaving the other facts incomplete.
    if (!facts.malformed.empty())
        return facts.malformed;
    for (const DeclaredSize &declared : facts.sizes) {
        if (std::string error = overLimit(declared.what, declared.size, role, limits); !error.empty())
            return error;
    }
    if (facts.jpegScans > MaxJpegScans)
        return "the JPEG has " + std::to_string(facts.jpegScans) + " scans, over the limit of "
            + std::to_string(MaxJpegScans);
    if (facts.pngCompressedTextBytes > MaxPngCompressedTextBytes)
        return "the PNG holds " + std::to_string(facts.pngCompressedTextBytes)
            + " bytes of compressed text, over the limit of " + std::to_string(MaxPngCompressedTextBytes);
    return {};
}

// Empty when Qt's name for the content is one of ReadImageFormats.
std::string checkFormat(const QByteArray &format)
{
    static const QByteArray read[] = {"bmp", "cur", "gif", "ico", "jpeg", "jpg", "pbm", "pgm", "png", "ppm", "xbm", "xpm"};
    // Content Qt does not recognise has an empty format name; it passes here so that read() fails
    // with Qt's own reason.
    if (format.isEmpty() || std::find(std::begin(read), std::end(read), format) != std::end(read))
        return {};
    if (format.startsWith("svg"))
        return "SVG drawings are not read: the time to draw one has no bound";
    return quotedText(format.toStdString()) + " images are not read (only " + ReadImageFormats + ")";
}

// The decoders leave the rows a truncated BMP or XBM lacks as they were allocated;
// they are made black so that a run on the file can be repeated.
std::string blackenMissingRows(const StoredRows &rows, QImage &image)
{
    // Zero declared rows means the scan made no count. If the heights disagree, row numbers cannot
    // be matched to the image.
    if (rows.declared == 0 || rows.present >= rows.declared || image.height() != rows.declared)
        return {};
    // The loop below writes whole QRgb values, which needs four bytes per pixel.
    if (image.depth() != 32)
        image = image.convertToFormat(QImage::Format_RGB32);
    // A bottom-up file stores its lowest row first, so the missing rows are at the top. With 7 of
    // 10 rows present, rows 0 to 2 are blackened; in a top-down file, rows 7 to 9.
    const int first = rows.topDown ? rows.present : 0;
    const int last = rows.topDown ? rows.declared : rows.declared - rows.present;
    for (int y = first; y < last; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        std::fill(line, line + image.width(), qRgb(0, 0, 0));
    }
    return "the pixel data is cut short: the file holds " + std::to_string(rows.present) + " of "
        + std::to_string(rows.declared) + " rows; the others are black";
}

// The file without the ranges, which lie in file order and do not overlap.
QByteArray withoutRanges(const QByteArray &bytes, const std::vector<ByteRange> &ranges)
{
    QByteArray kept;
    kept.reserve(bytes.size());
    qsizetype from = 0;
    for (const ByteRange &range : ranges) {
        // Copies the gap before the range. For 100 bytes and a range at 40 of length 12, bytes 0
        // to 39 and 52 to 99 remain, 88 in all.
        kept.append(bytes.constData() + from, range.offset - from);
        from = range.offset + range.length;
    }
    kept.append(bytes.constData() + from, bytes.size() - from);
    return kept;
}

// Appends the descriptor's content to `bytes`; an empty string or an error line.
std::string readAll(int descriptor, QByteArray &bytes)
{
    char chunk[65536];
    while (true) {
        const ssize_t got = read(descriptor, chunk, sizeof chunk);
        if (got == 0)
            return {};
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return std::string("cannot read the file (") + std::strerror(errno) + ")";
        }
        // Checked again while reading, since a pipe states no useful size beforehand and a regular
        // file may grow after fstat.
        if (bytes.size() + got > MaxImageFileBytes)
            return "the file is larger than the limit of " + std::to_string(MaxImageFileBytes) + " bytes";
        bytes.append(chunk, got);
    }
}

std::string openError(const std::string &path, int errorNumber)
{
    if (errorNumber == ENOENT) {
        // open() follows links and lstat() does not, so a link whose target is gone can be told
        // from a missing name.
        struct stat link {};
        if (lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode))
            return "is a symbolic link to no file";
        return "no such file";
    }
    return std::string("cannot open the file (") + std::strerror(errorNumber) + ")";
}

} // namespace

ImageFileResult readImageFile(const std::string &path, ImageRole role)
{
    ImageFileResult result;
    // Opened by its bytes: a name that is not valid text must open too.
    const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        result.error = openError(path, errno);
        return result;
    }
    QByteArray bytes;
    struct stat status {};
    // Asks about the open descriptor, not the path, so the file checked is the file read. A
    // directory can be opened read-only and is refused here.
    if (fstat(descriptor, &status) != 0)
        result.error = std::string("cannot open the file (") + std::strerror(errno) + ")";
    else if (S_ISDIR(status.st_mode))
        result.error = "is a directory, not an image file";
    else if (S_ISREG(status.st_mode) && status.st_size > MaxImageFileBytes)
        result.error = "the file is " + std::to_string(status.st_size) + " bytes, over the limit of "
            + std::to_string(MaxImageFileBytes);
    else {
        if (S_ISREG(status.st_mode))
            bytes.reserve(static_cast<qsizetype>(status.st_size));
        result.error = readAll(descriptor, bytes);
    }
    close(descriptor);
    if (!result.error.empty())
        return result;
    if (bytes.isEmpty()) {
        result.error = "the file is empty";
        return result;
    }
    StandardErrorCapture printed;
    result = readImageBytes(bytes, role);
    const std::string line = printed.finish();
    if (!line.empty()) {
        // The printed line goes inside the closing bracket: "cannot decode the image (reason)"
        // becomes "cannot decode the image (reason; line)". Errors without a final bracket, and
        // warnings already set, stay as they are and the line is dropped.
        if (!result.error.empty() && result.error.back() == ')')
            result.error.insert(result.error.size() - 1, "; " + line);
        else if (result.error.empty() && result.warning.empty())
            result.warning = line;
    }
    return result;
}

ImageFileResult readImage(QIODevice &device, ImageRole role, const ImageLimits &limits)
{
    // A buffer at its start already holds the whole content in memory, so the chunked copy is
    // skipped. At another position only the rest is read, below.
    if (const auto *buffer = qobject_cast<QBuffer *>(&device); buffer && buffer->pos() == 0)
        return readImageBytes(buffer->data(), role, limits);
    QByteArray bytes;
    while (!device.atEnd()) {
        const QByteArray chunk = device.read(65536);
        // An empty read means an error or no data for now; stopping avoids an endless loop, and
        // what has arrived is decoded.
        if (chunk.isEmpty())
            break;
        if (bytes.size() + chunk.size() > MaxImageFileBytes) {
            ImageFileResult result;
            result.error = "the file is larger than the limit of " + std::to_string(MaxImageFileBytes) + " bytes";
            return result;
        }
        bytes += chunk;
    }
    return readImageBytes(bytes, role, limits);
}

ImageFileResult readImageBytes(const QByteArray &bytes, ImageRole role, const ImageLimits &limits)
{
    ImageFileResult result;
    const ImageHeaderFacts facts = scanImageHeader(bytes);
    result.error = checkHeaders(facts, role, limits);
    if (!result.error.empty())
        return result;

    QBuffer buffer;
    // The decoder inflates and keeps every text chunk, up to a thousand
    // times its size, and no pixel depends on one.
    buffer.setData(facts.pngTextChunks.empty() ? bytes : withoutRanges(bytes, facts.pngTextChunks));
    buffer.open(QIODevice::ReadOnly);
    // A static setting of QImageReader: it stays in force for later readers in the process too.
    QImageReader::setAllocationLimit(limits.allocationLimitMb);
    // Must exist before the reader works and until the last lastWarning() below, as its destructor
    // clears the message.
    const DecoderWarnings warnings;
    QImageReader reader(&buffer);
    result.error = checkFormat(reader.format());
    if (!result.error.empty())
        return result;
    // Invalid when the format's handler cannot tell the size without decoding; the check after
    // read() then decides.
    const QSize declared = reader.size();
    if (declared.isValid()) {
        result.error = checkSize(declared, role, limits);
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
    result.error = checkSize(image.size(), role, limits);
    if (!result.error.empty())
        return result;
    // The missing rows take precedence over the decoder's own warning, which is used only when
    // there are none.
    result.warning = blackenMissingRows(facts.storedRows, image);
    if (result.warning.empty())
        result.warning = DecoderWarnings::lastWarning();
    // Set last, so each earlier return carries an error and a null image.
    result.image = std::move(image);
    return result;
}

std::string imageSizeError(QSize size, ImageRole role, const ImageLimits &limits)
{
    return checkSize(size, role, limits);
}
