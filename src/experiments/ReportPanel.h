// One panel of the batch report: a plotting area with its axes, mapping
// values to points. The x axis is linear from 0 (generations) or
// logarithmic (costs, which spread over decades: the runs that find at once
// and the ones that take a hundred times longer are both read).
#pragma once

#include <QPainter>
#include <QPointF>
#include <QRectF>
#include <QString>

// Wider than the costs of any batch that compares settings (a run that
// finds at once against one a billion times longer), and few enough ticks.
inline constexpr int MostDecades = 15;

struct Panel {
    QRectF area; // the plotting area inside the axes
    double xMin; // 0 on a linear axis, above 0 on a logarithmic one
    double xMax;
    double yMin;
    double yMax;
    bool logX = false;

    // A linear panel from x = 0.
    static Panel linear(const QRectF &area, double xMax, double yMin, double yMax);
    // A logarithmic panel whose x axis spans the decades around low .. high,
    // at most MostDecades of them below high; 1 .. 10 unless 0 < low <= high and 10 * high is finite.
    static Panel logarithmic(const QRectF &area, double low, double high, double yMin, double yMax);

    // x outside the axis is drawn at its nearer end.
    QPointF at(double x, double y) const;
    // The x at `share` (0 .. 1) of the axis's length.
    double xAt(double share) const;
};

enum class TickLabels {
    Plain,   // as %g writes them
    Percent, // 0.25 as 25%
    Counts,  // 2000 as 2k, 3000000 as 3M
};

struct AxisTitles {
    QString panel;
    QString x;
    QString y;
};

// The grid, the axes with their ticks and labels, and the titles.
void drawAxes(QPainter &painter, const Panel &panel, const AxisTitles &titles, TickLabels xLabels,
              TickLabels yLabels);
