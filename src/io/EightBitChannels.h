// Decoded images brought to 8 bits a channel once, as they are read, so
// that every later step sees the same kind of pixels whatever the file.
#pragma once

#include <QImage>
#include <QRgba64>

// The image as Format_ARGB32 when it has an alpha channel, Format_RGB32
// otherwise; the same image when it is already so, a null image for a null
// one. Other 8-bit formats give the pixels Qt's own conversion gives, but
// converted a row at a time: Qt's conversion of a large image waits forever
// for pool threads that could not be started. 16-bit images take
// eightBitColourOf for each pixel.
QImage withEightBitChannels(const QImage &decoded);

// A 16-bit colour (not premultiplied) in 8 bits a channel, each within one
// level of the exact value, such that its darkness, 255 - (r + g + b + 1) / 3,
// is that of the nearest entry of the inverted gray palette to the 16-bit
// colour: 255 - (R + G + B + 385) / 771, as the palette's level v stands
// for 257 v. Alpha is rounded, (A + 128) / 257.
QRgb eightBitColourOf(QRgba64 colour);
