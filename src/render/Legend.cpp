#include "Legend.h"

#include "PixelFont.h"
#include "ResultDisplay.h"

#include <QImage>
#include <QPainter>

#include <array>
#include <cstddef>
#include <string_view>

namespace {

constexpr int Padding = 3;
constexpr int SwatchWidth = 12;
constexpr int SwatchHeight = 5;
constexpr int SwatchGap = 4;
constexpr int RowHeight = GlyphHeight + 2;
constexpr int Margin = 4;
constexpr int LabelColumns = 5; // the longest label, "≥0.95", in glyph cells

struct Row {
    QColor colour;
    std::string_view label;
};

// The colours come from the display itself, so the key cannot drift from it;
// asked with values well inside each band, as the thresholds are exact decimals.
std::array<Row, 4> rows()
{
    return {{{*PenColourFor(1.0), "g0.95"},
             {*PenColourFor(0.9), "g0.85"},
             {*PenColourFor(0.8), "g0.75"},
             {EliteColour(), "best"}}};
}

} // namespace

QSize LegendSize()
{
    const int width = Padding + SwatchWidth + SwatchGap + LabelColumns * (GlyphWidth + 1) - 1 + Padding;
    const int height = Padding + static_cast<int>(rows().size()) * RowHeight - (RowHeight - GlyphHeight) + Padding;
    return {width, height};
}

QRect LegendRect(const QSize &surface, int scale)
{
    const QSize size = LegendSize() * scale;
    return {QPoint(surface.width() - Margin * scale - size.width(), Margin * scale), size};
}

void DrawLegend(QPainter &canvas, QPoint topLeft)
{
    canvas.save();
    const QRect box(topLeft, LegendSize());
    canvas.fillRect(box, Qt::white);
    canvas.setPen(QPen(Qt::black, 1));
    canvas.setBrush(Qt::NoBrush);
    canvas.drawRect(box.adjusted(0, 0, -1, -1));

    int top = box.top() + Padding;
    for (const Row &row : rows()) {
        // A black frame around each swatch keeps yellow visible on white.
        const QRect swatch(box.left() + Padding, top + (GlyphHeight - SwatchHeight) / 2, SwatchWidth, SwatchHeight);
        canvas.fillRect(swatch, Qt::black);
        canvas.fillRect(swatch.adjusted(1, 1, -1, -1), row.colour);
        DrawPixelText(canvas, QPoint(swatch.right() + 1 + SwatchGap, top), row.label, Qt::black);
        top += RowHeight;
    }
    canvas.restore();
}

void AddLegend(QImage &image)
{
    const int scale = SavedDrawingScale(image.size());
    QPainter canvas(&image);
    if (scale == 1) {
        DrawLegend(canvas, LegendRect(image.size()).topLeft());
        return;
    }
    QImage alone(LegendSize(), QImage::Format_RGB32);
    {
        QPainter legend(&alone);
        DrawLegend(legend, QPoint(0, 0));
    }
    // Without smoothing: every legend pixel becomes a square of its own colour.
    canvas.drawImage(LegendRect(image.size(), scale), alone);
}
