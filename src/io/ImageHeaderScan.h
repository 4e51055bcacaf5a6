// A cheap walk over an image file's headers and markers, before any decoder
// sees it: the sizes the file declares anywhere (Qt reports only one, and
// not for every format), and the counts that make a decoder slow or greedy.
#pragma once

#include <QByteArrayView>
#include <QSize>

#include <string>
#include <vector>

struct DeclaredSize {
    QSize size;
    // "image", "GIF screen", "GIF frame", "icon", "TIFF tile", "WebP canvas", "WebP frame"
    const char *what;
};

// The pixel rows a BMP (uncompressed, RLE8, RLE4, OS/2) or an XBM declares,
// and how many of them the file holds whole.
struct StoredRows {
    int declared = 0; // rows the header declares
    int present = 0;  // whole rows the file holds
    bool topDown = false; // a negative height: the first row stored is the top one
};

// Bytes of a file: `length` of them from `offset`.
struct ByteRange {
    qsizetype offset = 0;
    qsizetype length = 0;
};

struct ImageHeaderFacts {
    // "png", "jpeg", "gif", "bmp", "ico", "tiff", "webp"; empty for the
    // formats this walk leaves to Qt's own header reading (PBM/PGM/PPM, XBM, XPM).
    std::string format;
    std::vector<DeclaredSize> sizes;
    int jpegScans = 0; // start-of-scan markers in a JPEG, or in a TIFF's JPEG strip
    // Bytes of deflated text in a PNG (zTXt, compressed iTXt): each byte can
    // inflate to a thousand, and the decoder keeps all of it.
    long long pngCompressedTextBytes = 0;
    // A PNG's whole text chunks (tEXt, zTXt, iTXt), in file order; not
    // those of a PNG inside an icon. Text never changes a pixel.
    std::vector<ByteRange> pngTextChunks;
    StoredRows storedRows; // declared is 0 when the rows were not counted
    // Set when the structure itself is refused, not only a size in it.
    std::string malformed;
};

// Never reads past `bytes`, and reads each byte a bounded number of times;
// a truncated or malformed header yields what was read up to the damage,
// and the decoder then reports the damage itself.
ImageHeaderFacts scanImageHeader(QByteArrayView bytes);
