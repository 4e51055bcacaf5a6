#include "BatchReport.h"

#include "ReportContent.h"
#include "ReportPanel.h"
#include "Statistics.h"

#include <QBuffer>
#include <QColor>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QString>
#include <QStringList>
#include <QSvgGenerator>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

namespace {

constexpr int Width = 1200;
// Curves have at most this many points, however long the runs were.
constexpr int MostPoints = 400;

const QColor Palette[] = {QColor(31, 119, 180), QColor(214, 39, 40),  QColor(44, 160, 44),
                          QColor(148, 103, 189), QColor(255, 127, 14), QColor(23, 190, 207),
                          QColor(140, 86, 75),   QColor(227, 119, 194)};

// The generations at which the fitness curves are sampled: at most
// MostPoints + 1 of them, for any last generation an int holds.
std::vector<int> sampleGenerations(int last)
{
    std::vector<int> generations;
    const long long step = std::max(1LL, (static_cast<long long>(last) + MostPoints - 1) / MostPoints);
    for (long long g = 0; g < last; g += step)
        generations.push_back(static_cast<int>(g));
    generations.push_back(last);
    return generations;
}

// A run's cost of something (finding, reaching the goal), when it has one.
using CostOf = std::function<std::optional<double>(const RunRecord &)>;

// The share of `runs` whose cost is at most x, across the panel: a curve
// that rises at each run's cost and ends at the share of runs that have one.
QPolygonF shareByCost(const Panel &panel, const RunGroup &runs, const CostOf &costOf)
{
    std::vector<double> costs;
    for (const RunRecord *record : runs) {
        if (const std::optional<double> cost = costOf(*record))
            costs.push_back(*cost);
    }
    std::sort(costs.begin(), costs.end());
    QPolygonF curve;
    for (int i = 0; i <= MostPoints; ++i) {
        const double x = panel.xAt(static_cast<double>(i) / MostPoints);
        const auto within = std::upper_bound(costs.begin(), costs.end(), x) - costs.begin();
        curve << panel.at(x, static_cast<double>(within) / static_cast<double>(runs.size()));
    }
    return curve;
}

// The rows of the picture, from the top.
constexpr double CostPanelsTop = 100;
constexpr double CostPanelsHeight = 300;
constexpr double FitnessPanelTop = CostPanelsTop + CostPanelsHeight + 100;
constexpr double FitnessPanelHeight = 240;

double legendTop(const ReportContent &content)
{
    return (content.withFitness ? FitnessPanelTop + FitnessPanelHeight : CostPanelsTop + CostPanelsHeight) + 70;
}

int reportHeight(const ReportContent &content)
{
    const double settingRows = static_cast<double>((content.groups.size() + 1) / 2);
    const double noteRow = (content.uncounted > 0 ? 20 : 0) + (content.settings > content.groups.size() ? 20 : 0);
    return static_cast<int>(legendTop(content) + settingRows * 20 + 28 + noteRow + 30);
}

// A triangle over the panel pointing down at `cost`.
void drawWholeCostMark(QPainter &painter, const Panel &panel, double cost, const QColor &colour)
{
    const QPointF tip(panel.at(cost, panel.yMax).x(), panel.area.top() - 2);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawPolygon(QPolygonF{tip, tip + QPointF(-5, -8), tip + QPointF(5, -8)});
    painter.setBrush(Qt::NoBrush);
}

// The shares found and at the goal of one setting (or, where neither
// applies, ended), by evaluations and by CPU time, and the median of what
// its runs spent in all.
void drawCostCurves(QPainter &painter, const RunGroup &runs, bool withGoal, bool endedOnly, const QColor &colour,
                    const Panel &byEvaluations, const Panel &byCpu)
{
    if (runs.empty())
        return;
    // A found run whose cost to find is not known (judged again by merge)
    // counts as found when it ended: at most what it spent in all.
    const CostOf foundEvaluations = [](const RunRecord &r) -> std::optional<double> {
        if (!r.error || !r.error->found)
            return std::nullopt;
        return static_cast<double>(r.foundCost ? r.foundCost->evaluations : *r.evaluations);
    };
    const CostOf foundCpu = [](const RunRecord &r) -> std::optional<double> {
        if (!r.error || !r.error->found)
            return std::nullopt;
        return r.foundCost ? r.foundCost->cpuSeconds : r.cpuSeconds;
    };
    // A run ends at its goal: what it spent in all is what reaching the goal cost.
    const CostOf goalEvaluations = [](const RunRecord &r) -> std::optional<double> {
        return r.goalReached ? std::optional(static_cast<double>(*r.evaluations)) : std::nullopt;
    };
    const CostOf goalCpu = [](const RunRecord &r) -> std::optional<double> {
        return r.goalReached ? std::optional(r.cpuSeconds) : std::nullopt;
    };
    const CostOf endedEvaluations = [](const RunRecord &r) -> std::optional<double> {
        return static_cast<double>(*r.evaluations);
    };
    const CostOf endedCpu = [](const RunRecord &r) -> std::optional<double> { return r.cpuSeconds; };
    const bool withTruth = runs.front()->error.has_value();
    painter.setBrush(Qt::NoBrush);
    if (endedOnly) {
        painter.setPen(QPen(colour, 2));
        painter.drawPolyline(shareByCost(byEvaluations, runs, endedEvaluations));
        painter.drawPolyline(shareByCost(byCpu, runs, endedCpu));
    }
    if (withTruth) {
        painter.setPen(QPen(colour, 2));
        painter.drawPolyline(shareByCost(byEvaluations, runs, foundEvaluations));
        painter.drawPolyline(shareByCost(byCpu, runs, foundCpu));
    }
    if (withGoal) {
        painter.setPen(QPen(colour, 2, Qt::DashLine));
        painter.drawPolyline(shareByCost(byEvaluations, runs, goalEvaluations));
        painter.drawPolyline(shareByCost(byCpu, runs, goalCpu));
    }
    // Where a run ends, next to where it finds: a search may go on long after.
    std::vector<double> evaluations;
    std::vector<double> cpu;
    for (const RunRecord *record : runs) {
        evaluations.push_back(static_cast<double>(*record->evaluations));
        cpu.push_back(record->cpuSeconds);
    }
    drawWholeCostMark(painter, byEvaluations, quartiles(evaluations).median, colour);
    drawWholeCostMark(painter, byCpu, quartiles(cpu).median, colour);
}

// The median elite fitness of one setting and its quartile band, by generation.
void drawFitnessCurves(QPainter &painter, const RunGroup &group, const QColor &colour,
                       const std::vector<int> &generations, const Panel &fitness)
{
    QPolygonF median;
    QPolygonF upper;
    QPolygonF lower;
    for (const int g : generations) {
        std::vector<double> best;
        for (const RunRecord *record : group)
            best.push_back(record->bestFitnessAt(g));
        const Quartiles q = quartiles(best);
        median << fitness.at(g, q.median);
        upper << fitness.at(g, q.upper);
        lower << fitness.at(g, q.lower);
    }
    QPolygonF band = upper;
    for (auto point = lower.crbegin(); point != lower.crend(); ++point)
        band << *point;
    QColor translucent = colour;
    translucent.setAlpha(50);
    painter.setPen(Qt::NoPen);
    painter.setBrush(translucent);
    painter.drawPolygon(band);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(colour, 2));
    painter.drawPolyline(median);
}

// Below the legend, a line for each part of the results the report leaves out.
void drawLeftOutNotes(QPainter &painter, const ReportContent &content, double x, double y)
{
    QStringList notes;
    if (content.settings > content.groups.size())
        notes << QString("%1 more settings left out: a report draws the first %2")
                     .arg(content.settings - content.groups.size())
                     .arg(content.groups.size());
    if (content.uncounted > 0)
        notes << QString("%1 run%2 from results files without evaluations counted: left out of the top panels")
                     .arg(content.uncounted)
                     .arg(content.uncounted == 1 ? "" : "s");
    painter.setPen(Qt::black);
    for (const QString &note : notes) {
        y += 20;
        painter.drawText(QRectF(x, y, Width - 2 * x, 18), Qt::AlignLeft | Qt::AlignVCenter, note);
    }
}

// The legend: one line per setting, then what the line styles mean, then
// what was left out.
void drawReportLegend(QPainter &painter, const ReportContent &content)
{
    // Each setting in the options that vary, or in all of its own when it is alone.
    std::vector<RunSetting> settings;
    for (const RunGroup &group : content.groups)
        settings.push_back(group.front()->setting);
    const std::vector<std::string_view> varying = varyingTerms(settings);
    double y = legendTop(content);
    const double x = 90;
    for (std::size_t s = 0; s < content.groups.size(); ++s) {
        const QColor colour = Palette[s % std::size(Palette)];
        const double column = x + static_cast<double>(s % 2) * 520.0;
        const double row = y + static_cast<double>(s / 2) * 20.0;
        painter.setPen(QPen(colour, 3));
        painter.drawLine(QPointF(column, row + 8), QPointF(column + 30, row + 8));
        painter.setPen(Qt::black);
        painter.drawText(QRectF(column + 38, row, 460, 18), Qt::AlignLeft | Qt::AlignVCenter,
                         QString::fromStdString(settingLabel(settings[s], varying))
                             + QString(" (%1 runs)").arg(content.groups[s].size()));
    }
    y += static_cast<double>((content.groups.size() + 1) / 2) * 20.0 + 8;
    const QFontMetrics metrics(painter.font());
    double at = x;
    auto key = [&](const QString &text, const std::function<void(const QRectF &)> &drawSample) {
        drawSample(QRectF(at, y + 2, 30, 12));
        painter.setPen(Qt::black);
        painter.setBrush(Qt::NoBrush);
        painter.drawText(QRectF(at + 38, y, 400, 18), Qt::AlignLeft | Qt::AlignVCenter, text);
        at += 38 + metrics.horizontalAdvance(text) + 40;
    };
    auto line = [&](Qt::PenStyle style) {
        return [&painter, style](const QRectF &sample) {
            painter.setPen(QPen(Qt::darkGray, 2, style));
            painter.drawLine(QPointF(sample.left(), sample.center().y()), QPointF(sample.right(), sample.center().y()));
        };
    };
    if (content.withTruth)
        key(content.withFitness ? "found (top), median (bottom)" : "found", line(Qt::SolidLine));
    else if (content.endedOnly())
        key(content.withFitness ? "ended (top), median (bottom)" : "ended", line(Qt::SolidLine));
    else if (content.withFitness)
        key("median (bottom)", line(Qt::SolidLine));
    if (content.withGoal)
        key(content.withFitness ? "goal reached (top)" : "goal reached", line(Qt::DashLine));
    if (content.anyCounted())
        key("median run's whole cost", [&painter](const QRectF &sample) {
            const QPointF tip(sample.center().x(), sample.center().y() + 4);
            painter.setPen(Qt::NoPen);
            painter.setBrush(Qt::darkGray);
            painter.drawPolygon(QPolygonF{tip, tip + QPointF(-5, -8), tip + QPointF(5, -8)});
        });
    if (content.withFitness)
        key("quartile band, Q1 to Q3 (bottom)", [&painter](const QRectF &sample) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(0, 0, 0, 50));
            painter.drawRect(sample);
        });
    drawLeftOutNotes(painter, content, x, y);
}

QString sharesTitle(const ReportContent &content, const QString &by)
{
    if (content.withTruth && content.withGoal)
        return "Share of runs found and at the goal, by " + by;
    if (content.withGoal)
        return "Share of runs at the goal, by " + by;
    if (content.endedOnly())
        return "Share of runs ended, by " + by;
    return "Share of runs found, by " + by;
}

void paintReport(QPainter &painter, const std::vector<RunRecord> &records)
{
    const ReportContent content = contentOf(records);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(QRect(0, 0, Width, reportHeight(content)), Qt::white);
    QFont font("Liberation Sans");
    font.setPixelSize(13);

    QFont titleFont = font;
    titleFont.setPixelSize(18);
    titleFont.setBold(true);
    painter.setFont(titleFont);
    painter.setPen(Qt::black);
    painter.drawText(QRectF(0, 10, Width, 28), Qt::AlignHCenter,
                     QString("gamatch-cli batch: %1 runs in %2 setting%3")
                         .arg(records.size())
                         .arg(content.settings)
                         .arg(content.settings == 1 ? "" : "s"));
    painter.setFont(font);
    painter.setPen(QColor(90, 90, 90));
    QString reading;
    if (content.withTruth)
        reading = "found: from a run's start until its answer first lay within the tolerance, restarts and "
                  "finishing included";
    if (content.withGoal)
        reading += QString(reading.isEmpty() ? "goal reached" : "; goal reached") + ": until the run ended at its goal";
    if (content.endedOnly())
        reading = "ended: what a run spent in all, restarts and finishing included (give --truth to see "
                  "which runs were right)";
    painter.drawText(QRectF(0, 40, Width, 20), Qt::AlignHCenter, reading);

    const Panel byEvaluations = content.evaluations.panel(QRectF(90, CostPanelsTop, 440, CostPanelsHeight));
    const Panel byCpu = content.cpuSeconds.panel(QRectF(690, CostPanelsTop, 440, CostPanelsHeight));
    drawAxes(painter, byEvaluations,
             {sharesTitle(content, "fitness evaluations"), "fitness evaluations (log scale)", "share of runs"},
             TickLabels::Counts, TickLabels::Percent);
    drawAxes(painter, byCpu, {sharesTitle(content, "CPU time"), "CPU seconds (log scale)", "share of runs"},
             TickLabels::Plain, TickLabels::Percent);
    for (std::size_t s = 0; s < content.groups.size(); ++s)
        drawCostCurves(painter, content.counted[s], goalApplies(content.groups[s]), content.endedOnly(),
                       Palette[s % std::size(Palette)], byEvaluations, byCpu);
    if (!content.anyCounted() && !records.empty()) {
        painter.setPen(QColor(90, 90, 90));
        for (const Panel *panel : {&byEvaluations, &byCpu})
            painter.drawText(panel->area, Qt::AlignCenter, "no run of these results counted its costs");
    }

    if (content.withFitness) {
        // Below 1 even when every run began at a perfect fit, so that the axis has a length.
        const double fitnessFloor =
            std::clamp(std::floor(content.lowestFitness * 10.0) / 10.0, 0.0, 0.9);
        const Panel fitness = Panel::linear(QRectF(90, FitnessPanelTop, 1040, FitnessPanelHeight),
                                            static_cast<double>(content.lastGeneration), fitnessFloor, 1.0);
        drawAxes(painter, fitness,
                 {"Elite fitness: median and quartiles, by generation", "generation", "elite fitness"},
                 TickLabels::Plain, TickLabels::Plain);
        const std::vector<int> generations = sampleGenerations(content.lastGeneration);
        for (std::size_t s = 0; s < content.groups.size(); ++s)
            drawFitnessCurves(painter, content.groups[s], Palette[s % std::size(Palette)], generations, fitness);
    }
    drawReportLegend(painter, content);
}

bool endsWith(const std::string &text, const std::string &suffix)
{
    if (text.size() < suffix.size())
        return false;
    return std::equal(suffix.begin(), suffix.end(), text.end() - static_cast<std::ptrdiff_t>(suffix.size()),
                      [](char a, char b) { return std::tolower(static_cast<unsigned char>(b)) == a; });
}

} // namespace

bool isReportPath(const std::string &path)
{
    return endsWith(path, ".svg") || endsWith(path, ".png");
}

ReportResult drawReport(const std::vector<RunRecord> &records, const std::string &path)
{
    ReportResult result;
    const int height = reportHeight(contentOf(records));
    QBuffer buffer(&result.bytes);
    buffer.open(QIODevice::WriteOnly);
    if (endsWith(path, ".svg")) {
        QSvgGenerator svg;
        svg.setOutputDevice(&buffer);
        svg.setSize(QSize(Width, height));
        svg.setViewBox(QRect(0, 0, Width, height));
        svg.setTitle("gamatch-cli batch report");
        QPainter painter(&svg);
        paintReport(painter, records);
        painter.end();
    } else {
        QImage image(Width, height, QImage::Format_RGB32);
        QPainter painter(&image);
        paintReport(painter, records);
        painter.end();
        if (!image.save(&buffer, "PNG"))
            result.error = "cannot encode the report as PNG";
    }
    return result;
}
