#include "PixelFont.h"

#include <QPainter>

#include <array>
#include <cstddef>

namespace {

struct Glyph {
    char name;
    // A row needs exactly GlyphWidth characters and a glyph all GlyphHeight rows: drawing indexes
    // them unchecked, and a row left out would be an empty view.
    std::array<std::string_view, GlyphHeight> rows;
};

// 5 x 7 cells; '#' is ink. 'g' stands for "greater than or equal".
constexpr Glyph Glyphs[] = {
    {'0', {".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."}},
    {'1', {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'2', {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"}},
    {'3', {"####.", "....#", "....#", ".###.", "....#", "....#", "####."}},
    {'4', {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."}},
    {'5', {"#####", "#....", "####.", "....#", "....#", "#...#", ".###."}},
    {'6', {"..##.", ".#...", "#....", "####.", "#...#", "#...#", ".###."}},
    {'7', {"#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."}},
    {'8', {".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."}},
    {'9', {".###.", "#...#", "#...#", ".####", "....#", "...#.", ".##.."}},
    {'.', {".....", ".....", ".....", ".....", ".....", ".##..", ".##.."}},
    {':', {".....", ".##..", ".##..", ".....", ".##..", ".##..", "....."}},
    {'g', {"#....", ".##..", "...##", ".##..", "#....", ".....", "#####"}},
    {'a', {".....", ".....", ".###.", "....#", ".####", "#...#", ".####"}},
    {'b', {"#....", "#....", "####.", "#...#", "#...#", "#...#", "####."}},
    {'e', {".....", ".....", ".###.", "#...#", "#####", "#....", ".###."}},
    {'n', {".....", ".....", "####.", "#...#", "#...#", "#...#", "#...#"}},
    {'p', {".....", ".....", "####.", "#...#", "####.", "#....", "#...."}},
    {'r', {".....", ".....", "#.##.", "##..#", "#....", "#....", "#...."}},
    {'s', {".....", ".....", ".####", "#....", ".###.", "....#", "####."}},
    {'t', {".#...", ".#...", "####.", ".#...", ".#...", ".#..#", "..##."}},
};

const Glyph *glyphFor(char name)
{
    for (const Glyph &glyph : Glyphs) {
        if (glyph.name == name)
            return &glyph;
    }
    return nullptr;
}

} // namespace

void DrawPixelText(QPainter &canvas, QPoint topLeft, std::string_view text, const QColor &ink, int pixel)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        const Glyph *glyph = glyphFor(text[i]);
        if (glyph == nullptr)
            continue;
        const int left = topLeft.x() + static_cast<int>(i) * (GlyphWidth + 1) * pixel;
        for (int y = 0; y < GlyphHeight; ++y) {
            for (int x = 0; x < GlyphWidth; ++x) {
                if (glyph->rows[y][x] == '#')
                    canvas.fillRect(left + x * pixel, topLeft.y() + y * pixel, pixel, pixel, ink);
            }
        }
    }
}

QSize PixelTextSize(std::string_view text, int pixel)
{
    const int characters = static_cast<int>(text.size());
    return QSize(characters > 0 ? characters * (GlyphWidth + 1) - 1 : 0, GlyphHeight) * pixel;
}
