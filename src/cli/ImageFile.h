// Reading a picture or template from a file of any format Qt decodes, with
// limits checked before the pixels are decoded.
#pragma once

#include <QImage>
#include <QString>

class QIODevice;

#include <string>

// Images declaring more than this in their header are refused unread: the
// search keeps several copies of the picture (decoded, 32-bit, gray).
inline constexpr int MaxImageSide = 32767;
inline constexpr long long MaxImagePixels = 16777216;
// Qt's own cap on one decoded image, in megabytes; enough for MaxImagePixels
// at 16 bits per channel.
inline constexpr int ImageAllocationLimitMb = 256;

struct ImageFileResult {
    QImage image;      // null on failure
    std::string error; // one line, without the file name; empty on success
    // The decoder's last warning when it decoded the image anyway, for
    // instance about a truncated file that it filled up; often empty.
    std::string warning;
};

enum class ImageRole { Picture, Template };

// Reads `path`, refusing a missing, unreadable or empty file, an image that
// does not decode, one of zero size, one larger than MaxImageSide or
// MaxImagePixels, and a template of more than MaxTemplatePixels. Sizes are
// checked on the header's declared size when the format states one, and
// again after decoding.
ImageFileResult readImageFile(const QString &path, ImageRole role);
// The same checks and decoding for an image already open for reading; the
// format is told by the content.
ImageFileResult readImage(QIODevice &device, ImageRole role);
