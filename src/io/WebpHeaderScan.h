// The header walk's part for WebP: the canvas, and every frame and
// bitstream a RIFF container holds.
#pragma once

#include "ImageHeaderScan.h"

// Adds the canvas (VP8X), each animation frame's right and bottom edge on
// it (ANMF) and each bitstream's own size (VP8, VP8L); stops at a chunk
// that runs past the end, which the decoder then reports.
void scanWebp(QByteArrayView bytes, ImageHeaderFacts &facts);
bool looksLikeWebp(QByteArrayView bytes);
