/*
 * Paints the recorded generations as two polylines inside a frame with axis labels and a colour
 * key. DrawFitnessChart fixes the plot rectangle and the lower end of the fitness scale, then
 * line() maps the records into that rectangle for one field at a time, so both curves share the
 * same axes. The widget holds no data of its own: each paint reads the history as it stands then.
 */
#include "FitnessChart.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

constexpr int ChartHeight = 120;
// Room for the axis labels left of and below the plot.
constexpr int LeftMargin = 34;
constexpr int BottomMargin = 14;
constexpr int OtherMargin = 6;

double lowestShown(const std::vector<GenerationRecord> &records)
{
    double lowest = 1.0;
    for (const GenerationRecord &entry : records)
        lowest = std::min({lowest, entry.mean, entry.best});
    return std::clamp(std::floor(lowest * 10.0) / 10.0, 0.0, 0.9);
}

// `value` picks the field to plot, the best or the mean. The records must not be empty, since
// back() is read at once.
QPolygonF line(const QRect &plot, const std::vector<GenerationRecord> &records, double bottom,
               double GenerationRecord::*value)
{
    // At least 1, so that a history holding only generation 0 does not divide by zero.
    const int lastGeneration = std::max(records.back().generation, 1);
    const auto xOf = [&](int generation) { return plot.left() + plot.width() * double(generation) / lastGeneration; };
    const auto yOf = [&](double fitness) {
        return plot.bottom() - plot.height() * (fitness - bottom) / (1.0 - bottom);
    };
    QPolygonF points;
    // One point per pixel column: the last generation that falls into it.
    const std::size_t stride = std::max<std::size_t>(1, records.size() / std::max(plot.width(), 1));
    for (std::size_t i = 0; i < records.size(); i += stride)
        points << QPointF(xOf(records[i].generation), yOf(records[i].*value));
    // Steps of `stride` can miss the final record, so it is added unless the loop has drawn it: 10
    // records with a stride of 3 take 0, 3, 6 and 9, and 9 % 3 = 0 adds nothing.
    if ((records.size() - 1) % stride != 0)
        points << QPointF(xOf(records.back().generation), yOf(records.back().*value));
    return points;
}

} // namespace

void DrawFitnessChart(QPainter &canvas, const QRect &area, const std::vector<GenerationRecord> &records)
{
    const QRect plot = area.adjusted(LeftMargin, OtherMargin, -OtherMargin, -BottomMargin);
    canvas.save();
    canvas.fillRect(area, Qt::white);
    canvas.setPen(QPen(Qt::black, 1));
    canvas.drawRect(plot);
    const double bottom = records.empty() ? 0.0 : lowestShown(records);
    const QRect topLabel(area.left(), plot.top() - 6, LeftMargin - 4, 12);
    const QRect bottomLabel(area.left(), plot.bottom() - 6, LeftMargin - 4, 12);
    canvas.drawText(topLabel, Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("1.0"));
    canvas.drawText(bottomLabel, Qt::AlignRight | Qt::AlignVCenter, QString::number(bottom, 'f', 1));
    const int lastGeneration = records.empty() ? 0 : records.back().generation;
    canvas.drawText(QRect(plot.left(), plot.bottom() + 1, plot.width(), BottomMargin), Qt::AlignRight | Qt::AlignTop,
                    QStringLiteral("generation %1").arg(lastGeneration));
    // The key, below the plot: a short stroke of each line's colour before its name.
    int keyLeft = plot.left();
    const int keyBaseline = plot.bottom() + 1 + canvas.fontMetrics().ascent();
    for (const auto &[name, colour] : {std::pair{QStringLiteral("best"), ChartBestColour},
                                       std::pair{QStringLiteral("mean"), ChartMeanColour}}) {
        canvas.fillRect(QRect(keyLeft, keyBaseline - canvas.fontMetrics().ascent() / 2 - 1, 10, 2), colour);
        keyLeft += 14;
        canvas.setPen(Qt::black);
        canvas.drawText(QPoint(keyLeft, keyBaseline), name);
        keyLeft += canvas.fontMetrics().horizontalAdvance(name) + 12;
    }
    if (!records.empty()) {
        // Keeps the curves off the labels; restore() drops the clip again. The mean is drawn
        // first, so the best line lies on top where the two meet.
        canvas.setClipRect(plot);
        canvas.setPen(QPen(ChartMeanColour, 1));
        canvas.drawPolyline(line(plot, records, bottom, &GenerationRecord::mean));
        canvas.setPen(QPen(ChartBestColour, 1));
        canvas.drawPolyline(line(plot, records, bottom, &GenerationRecord::best));
    }
    canvas.restore();
}

FitnessChart::FitnessChart(const FitnessHistory &history, QWidget *parent)
    : QWidget(parent)
    , history(history)
{
    // DrawFitnessChart fills the whole area with white, so Qt need not erase the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumHeight(ChartHeight);
}

QSize FitnessChart::sizeHint() const
{
    return {400, ChartHeight};
}

void FitnessChart::paintEvent(QPaintEvent *)
{
    QPainter canvas(this);
    DrawFitnessChart(canvas, rect(), history.records());
}
