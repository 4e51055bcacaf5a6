#include "ReportPanel.h"

#include <QColor>
#include <QFont>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Round steps for a linear axis from `low` to `high`: 1, 2 or 5 times a power of ten.
double tickStep(double low, double high, int most)
{
    // Needs high above low, since the logarithm of a zero range is not finite. For 0 to 100 with
    // `most` 6, raw is about 16.7 and power is 10; a factor of 1 falls short and 2 gives a step of
    // 20.
    const double raw = (high - low) / most;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (const double factor : {1.0, 2.0, 5.0, 10.0}) {
        if (factor * power >= raw)
            return factor * power;
    }
    return 10.0 * power;
}

struct Tick {
    double value;
    bool labelled;
};

std::vector<Tick> linearTicks(double low, double high, int most)
{
    const double step = tickStep(low, high, most);
    std::vector<Tick> ticks;
    // An axis without length has one tick, not a loop without end.
    if (!(step > 0.0) || !std::isfinite(step))
        return {{low, true}};
    // Counted in steps, so that no sum of steps drifts off a round value.
    for (long long i = static_cast<long long>(std::ceil(low / step - 1e-9)); i * step <= high * (1.0 + 1e-9); ++i)
        ticks.push_back({static_cast<double>(i) * step, true});
    return ticks;
}

// 1, 2 and 5 times each power of ten within the axis; over a wide range
// only the powers of ten are labelled, so that the labels do not crowd.
std::vector<Tick> logTicks(double low, double high)
{
    // 10 to 1000 spans two decades and has all its ticks labelled; 1 to 1000 spans three and keeps
    // labels at the powers of ten.
    const bool wide = std::log10(high / low) > 2.5;
    std::vector<Tick> ticks;
    for (int decade = static_cast<int>(std::floor(std::log10(low))); decade <= std::ceil(std::log10(high)); ++decade) {
        for (const double factor : {1.0, 2.0, 5.0}) {
            const double value = factor * std::pow(10.0, decade);
            // The loop covers whole decades, so values beyond the ends are dropped here. The small
            // slack keeps a tick that rounding puts just past a limit.
            if (value >= low * (1.0 - 1e-9) && value <= high * (1.0 + 1e-9))
                ticks.push_back({value, !wide || factor == 1.0});
        }
    }
    return ticks;
}

QString labelOf(double value, TickLabels style)
{
    switch (style) {
    case TickLabels::Percent:
        return QString("%1%").arg(std::lround(100.0 * value));
    case TickLabels::Counts:
        if (value >= 1e6)
            return QString::number(value / 1e6, 'g', 4) + "M";
        if (value >= 1e3)
            return QString::number(value / 1e3, 'g', 4) + "k";
        return QString::number(value, 'g', 4);
    case TickLabels::Plain:
        break;
    }
    return QString::number(value, 'g', 6);
}

} // namespace

Panel Panel::linear(const QRectF &area, double xMax, double yMin, double yMax)
{
    return {area, 0.0, xMax, yMin, yMax, false};
}

Panel Panel::logarithmic(const QRectF &area, double low, double high, double yMin, double yMax)
{
    if (!(low > 0.0 && high >= low && std::isfinite(10.0 * high)))
        return logarithmic(area, 1.0, 10.0, yMin, yMax);
    // Costs lower still are drawn at the axis's start: the ticks stay few and every decade finite.
    const double lowest = std::max(low, high / std::pow(10.0, MostDecades));
    const double first = std::pow(10.0, std::floor(std::log10(lowest)));
    return {area, first, std::max(high, 10.0 * first), yMin, yMax, true};
}

QPointF Panel::at(double x, double y) const
{
    double share = 0.0;
    // Values at or below xMin are answered before the logarithm is taken, so a cost of 0 is
    // harmless here.
    if (logX)
        share = x <= xMin ? 0.0 : std::log10(x / xMin) / std::log10(xMax / xMin);
    else
        share = (x - xMin) / (xMax - xMin);
    share = std::clamp(share, 0.0, 1.0);
    // Painter coordinates grow downwards, hence the subtraction from the bottom. Unlike x, y is
    // not clamped, so a value outside yMin to yMax lands outside the area.
    return {area.left() + area.width() * share, area.bottom() - area.height() * (y - yMin) / (yMax - yMin)};
}

// The inverse of at() within the axis: on a logarithmic axis from 10 to 1000, a share of 0.5 gives
// 100.
double Panel::xAt(double share) const
{
    if (logX)
        return xMin * std::pow(xMax / xMin, share);
    return xMin + (xMax - xMin) * share;
}

void drawAxes(QPainter &painter, const Panel &panel, const AxisTitles &titles, TickLabels xLabels,
              TickLabels yLabels)
{
    const std::vector<Tick> yTicks = linearTicks(panel.yMin, panel.yMax, 5);
    const std::vector<Tick> xTicks =
        panel.logX ? logTicks(panel.xMin, panel.xMax) : linearTicks(panel.xMin, panel.xMax, 6);
    // The grid is drawn first, so that the black axes lie on top of it.
    painter.setPen(QPen(QColor(225, 225, 225), 1));
    for (const Tick &tick : yTicks)
        painter.drawLine(panel.at(panel.xMin, tick.value), panel.at(panel.xMax, tick.value));
    if (panel.logX) {
        for (const Tick &tick : xTicks)
            painter.drawLine(panel.at(tick.value, panel.yMin), panel.at(tick.value, panel.yMax));
    }
    painter.setPen(QPen(Qt::black, 1));
    painter.drawLine(panel.area.bottomLeft(), panel.area.bottomRight());
    painter.drawLine(panel.area.bottomLeft(), panel.area.topLeft());
    for (const Tick &tick : yTicks) {
        const QPointF p = panel.at(panel.xMin, tick.value);
        painter.drawLine(p, p - QPointF(5, 0));
        painter.drawText(QRectF(p.x() - 60, p.y() - 10, 52, 20), Qt::AlignRight | Qt::AlignVCenter,
                         labelOf(tick.value, yLabels));
    }
    for (const Tick &tick : xTicks) {
        const QPointF p = panel.at(tick.value, panel.yMin);
        painter.drawLine(p, p + QPointF(0, tick.labelled ? 5 : 3));
        if (tick.labelled)
            painter.drawText(QRectF(p.x() - 40, p.y() + 6, 80, 20), Qt::AlignHCenter | Qt::AlignTop,
                             labelOf(tick.value, xLabels));
    }
    painter.drawText(QRectF(panel.area.left(), panel.area.bottom() + 26, panel.area.width(), 20), Qt::AlignHCenter,
                     titles.x);
    // The turned coordinates serve the y title alone; restoring them lets the panel title be
    // placed in ordinary coordinates.
    painter.save();
    painter.translate(panel.area.left() - 62, panel.area.center().y());
    painter.rotate(-90);
    painter.drawText(QRectF(-panel.area.height() / 2, -20, panel.area.height(), 20), Qt::AlignCenter, titles.y);
    painter.restore();
    QFont bold = painter.font();
    bold.setBold(true);
    painter.save();
    painter.setFont(bold);
    // High enough to leave a row for marks over the plotting area.
    painter.drawText(QRectF(panel.area.left(), panel.area.top() - 34, panel.area.width(), 20), Qt::AlignHCenter,
                     titles.panel);
    // Brings back the caller's font. The pen is not brought back: the painter leaves with the
    // black one set for the axes.
    painter.restore();
}
