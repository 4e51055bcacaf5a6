// The header walk's part for TIFF: what each directory declares.
#pragma once

#include "ImageHeaderScan.h"

// Directories walked at most: the decoder reads the first only, and a
// chain of more is a loop or a hostile file, not a photograph.
inline constexpr int MaxTiffDirectoriesWalked = 16;
// 16-bit RGBA: the most any photograph or scan needs, and what Qt's
// allocation cap is sized for.
inline constexpr int MaxTiffBitsPerPixel = 64;

// Adds the image and tile sizes of every directory walked and, where the
// strips are JPEG streams, the most scans one of them holds (`jpegScans`);
// refuses (in `malformed`) a BigTIFF, more bits a pixel than
// MaxTiffBitsPerPixel, strips that overlap, and a directory or entry that
// lies past the end of the file.
void scanTiff(QByteArrayView bytes, ImageHeaderFacts &facts);
bool looksLikeTiff(QByteArrayView bytes);
