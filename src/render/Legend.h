// The key to the outline colours, drawn in a corner of the picture: the
// three fitness bands and the best placement's blue. The labels are drawn
// from a built-in pixel font, so the legend needs no font database (the
// command line has no application object) and has the same pixels
// everywhere.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

class QImage;
class QPainter;

QSize LegendSize();
// Where the legend goes on a surface of the given size: its top-right
// corner, a few pixels in from both edges; every length `scale` times.
QRect LegendRect(const QSize &surface, int scale = 1);
// Draws the whole legend, background included, with its top-left at `topLeft`.
// Leaves the painter's pen and brush as it found them.
void DrawLegend(QPainter &canvas, QPoint topLeft);
// Draws the legend at LegendRect(image.size(), SavedDrawingScale(image.size())),
// each of its pixels that many pixels square.
void AddLegend(QImage &image);
