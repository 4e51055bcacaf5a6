// A built-in 5 x 7 pixel font for the few words drawn over a picture (the
// legend, the labels of found placements): it needs no font database (the
// command line has no application object) and has the same pixels everywhere.
#pragma once

#include <QColor>
#include <QPoint>
#include <QSize>

#include <string_view>

class QPainter;

inline constexpr int GlyphWidth = 5;
inline constexpr int GlyphHeight = 7;

// Draws `text` with its top-left at `topLeft`, one glyph cell and a column
// of space per character; characters without a glyph leave their cell blank.
// 'g' draws "greater than or equal". Each glyph pixel is `pixel` pixels square.
void DrawPixelText(QPainter &canvas, QPoint topLeft, std::string_view text, const QColor &ink, int pixel = 1);
// The pixels `text` covers.
QSize PixelTextSize(std::string_view text, int pixel = 1);
