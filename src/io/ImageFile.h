// Reading a picture or template from a file of the formats listed below,
// with limits on what a hostile file can cost, checked before the pixels
// are decoded.
#pragma once

#include <QByteArray>
#include <QImage>

class QIODevice;

#include <string>

// Images declaring more than this anywhere in their headers are refused
// unread: the search keeps several copies of the picture (decoded, 32-bit,
// gray). A camera's 6000 x 4000 photograph is within the pixels.
inline constexpr int MaxImageSide = 32767;
inline constexpr long long MaxImagePixels = 33554432;
// Qt's own cap on one decoded image, in megabytes; enough for MaxImagePixels
// at 16 bits per channel.
inline constexpr int ImageAllocationLimitMb = 512;
// The whole file is read into memory before it is looked at; no image
// within the pixel limits needs more, bar text formats written wastefully.
inline constexpr long long MaxImageFileBytes = 128LL * 1024 * 1024;
// A progressive JPEG is decoded once per scan over the whole picture:
// ordinary files have about 10, the largest encoder scripts under 100.
inline constexpr int MaxJpegScans = 100;
// Deflated PNG text may inflate a thousandfold, and the decoder keeps it all.
inline constexpr long long MaxPngCompressedTextBytes = 64 * 1024;
// The formats read, as Qt names them. SVG is not among them: the time to
// draw a drawing has no bound that a header could state.
inline constexpr const char *ReadImageFormats = "BMP, CUR, GIF, ICO, JPEG, PBM, PGM, PNG, PPM, XBM, XPM";

// The pixel limits and Qt's allocation cap, lowered together by the fuzzer:
// under its sanitizers and coverage counters a decode is ten times slower,
// and its 2 s limit per input must still catch work the headers do not bound.
struct ImageLimits {
    int maxSide = MaxImageSide;
    long long maxPixels = MaxImagePixels;
    int allocationLimitMb = ImageAllocationLimitMb;
};

struct ImageFileResult {
    QImage image;      // null on failure
    std::string error; // one line, without the file name; empty on success
    // Set when the image was decoded in spite of damage: the decoder's last
    // warning (a truncated JPEG it filled up) or the program's own (BMP rows
    // missing); often empty.
    std::string warning;
};

enum class ImageRole { Picture, Template };

// Reads the file named by `path`, the bytes passed to the operating system
// as they are, whatever their encoding. Refuses a missing, unreadable, empty
// or oversized file, a format not listed above, an image that does not
// decode, one of zero size, one whose headers declare anything larger than
// MaxImageSide or MaxImagePixels, a JPEG of more than MaxJpegScans scans, a
// PNG of more than MaxPngCompressedTextBytes of deflated text, and a
// template of more than MaxTemplatePixels. Nothing a decoder prints reaches
// standard error; its last line goes into `error` or `warning`.
ImageFileResult readImageFile(const std::string &path, ImageRole role);
// The same checks and decoding for an image already open for reading (read
// to its end, at most MaxImageFileBytes) or already in memory; the format is
// told by the content. Decoders may print to standard error.
ImageFileResult readImage(QIODevice &device, ImageRole role, const ImageLimits &limits = {});
ImageFileResult readImageBytes(const QByteArray &bytes, ImageRole role, const ImageLimits &limits = {});
// Why an image of this size cannot be taken in `role` (zero size, over the
// limits, a template too large to measure), in one line; empty when it can.
// Pixels that never came from a file are held to the same limits.
std::string imageSizeError(QSize size, ImageRole role, const ImageLimits &limits = {});
