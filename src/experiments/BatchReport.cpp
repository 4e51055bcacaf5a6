#include "BatchReport.h"

#include "Statistics.h"

#include <QBuffer>
#include <QColor>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QString>
#include <QSvgGenerator>

#include <algorithm>
#include <cmath>

namespace {

constexpr int Width = 1200;

// Tall enough for the panels and a legend of two settings a row.
int reportHeight(std::size_t settings)
{
    return 480 + static_cast<int>((settings + 1) / 2) * 20 + 50;
}
// Curves have at most this many points, however long the runs were.
constexpr int MostPoints = 400;

const QColor Palette[] = {QColor(31, 119, 180), QColor(214, 39, 40),  QColor(44, 160, 44),
                          QColor(148, 103, 189), QColor(255, 127, 14), QColor(23, 190, 207),
                          QColor(140, 86, 75),   QColor(227, 119, 194)};

// Round steps for an axis from `low` to `high`: 1, 2 or 5 times a power of ten.
double tickStep(double low, double high, int most)
{
    const double raw = (high - low) / most;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (const double factor : {1.0, 2.0, 5.0, 10.0}) {
        if (factor * power >= raw)
            return factor * power;
    }
    return 10.0 * power;
}

struct Panel {
    QRectF area; // the plotting area inside the axes
    double xMax;
    double yMin;
    double yMax;

    QPointF at(double x, double y) const
    {
        return {area.left() + area.width() * x / xMax,
                area.bottom() - area.height() * (y - yMin) / (yMax - yMin)};
    }
};

void drawAxes(QPainter &painter, const Panel &panel, const QString &title, const QString &xLabel,
              const QString &yLabel, bool percent)
{
    const QFontMetrics metrics(painter.font());
    painter.setPen(QPen(QColor(225, 225, 225), 1));
    const double yStep = tickStep(panel.yMin, panel.yMax, 5);
    const double xStep = tickStep(0.0, panel.xMax, 6);
    for (double y = std::ceil(panel.yMin / yStep) * yStep; y <= panel.yMax + 1e-9; y += yStep)
        painter.drawLine(panel.at(0.0, y), panel.at(panel.xMax, y));
    painter.setPen(QPen(Qt::black, 1));
    painter.drawLine(panel.area.bottomLeft(), panel.area.bottomRight());
    painter.drawLine(panel.area.bottomLeft(), panel.area.topLeft());
    for (double y = std::ceil(panel.yMin / yStep) * yStep; y <= panel.yMax + 1e-9; y += yStep) {
        const QPointF p = panel.at(0.0, y);
        painter.drawLine(p, p - QPointF(5, 0));
        const QString text = percent ? QString("%1%").arg(std::lround(100.0 * y)) : QString::number(y, 'g', 3);
        painter.drawText(QRectF(p.x() - 60, p.y() - 10, 52, 20), Qt::AlignRight | Qt::AlignVCenter, text);
    }
    for (double x = 0.0; x <= panel.xMax + 1e-9; x += xStep) {
        const QPointF p = panel.at(x, panel.yMin);
        painter.drawLine(p, p + QPointF(0, 5));
        painter.drawText(QRectF(p.x() - 40, p.y() + 6, 80, 20), Qt::AlignHCenter | Qt::AlignTop,
                         QString::number(x, 'g', 6));
    }
    painter.drawText(QRectF(panel.area.left(), panel.area.bottom() + 26, panel.area.width(), 20), Qt::AlignHCenter,
                     xLabel);
    painter.save();
    painter.translate(panel.area.left() - 62, panel.area.center().y());
    painter.rotate(-90);
    painter.drawText(QRectF(-panel.area.height() / 2, -20, panel.area.height(), 20), Qt::AlignCenter, yLabel);
    painter.restore();
    QFont bold = painter.font();
    bold.setBold(true);
    painter.save();
    painter.setFont(bold);
    painter.drawText(QRectF(panel.area.left(), panel.area.top() - 26, panel.area.width(), 20), Qt::AlignHCenter,
                     title);
    painter.restore();
    (void)metrics;
}

// The generations at which the curves are sampled.
std::vector<int> sampleGenerations(int last)
{
    std::vector<int> generations;
    const int step = std::max(1, (last + MostPoints - 1) / MostPoints);
    for (int g = 0; g < last; g += step)
        generations.push_back(g);
    generations.push_back(last);
    return generations;
}

using RunGroup = std::vector<const RunRecord *>;

// The generation from which a found run counts as found: from which its
// elite stayed within the tolerance, or, when that is not known (an answer
// finished when the run ended, a run judged again by merge), its last.
std::optional<int> foundFrom(const RunRecord &record)
{
    if (!record.error || !record.error->found)
        return std::nullopt;
    return record.foundGeneration.value_or(record.generations);
}

// One setting's curves: the shares found and at the goal on the left, the
// median elite fitness and its quartile band on the right.
void drawSettingCurves(QPainter &painter, const RunGroup &group, const QColor &colour,
                       const std::vector<int> &generations, const Panel &shares, const Panel &fitness,
                       bool withTruth)
{
    const double runs = static_cast<double>(group.size());
    QPolygonF goal;
    QPolygonF found;
    QPolygonF median;
    QPolygonF upper;
    QPolygonF lower;
    for (const int g : generations) {
        int atGoal = 0;
        int foundBy = 0;
        std::vector<double> best;
        for (const RunRecord *record : group) {
            atGoal += record->goalReached && record->generations <= g ? 1 : 0;
            const std::optional<int> found = foundFrom(*record);
            foundBy += found && *found <= g ? 1 : 0;
            best.push_back(record->bestFitnessAt(g));
        }
        goal << shares.at(g, atGoal / runs);
        found << shares.at(g, foundBy / runs);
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
    if (withTruth)
        painter.drawPolyline(found);
    painter.setPen(QPen(colour, 2, Qt::DashLine));
    painter.drawPolyline(goal);
}

// The legend: one line per setting, then what the line styles mean.
void drawReportLegend(QPainter &painter, const std::vector<RunGroup> &groups, bool withTruth)
{
    // Each setting in the options that vary, or in all of its own when it is alone.
    std::vector<RunSetting> settings;
    for (const RunGroup &group : groups)
        settings.push_back(group.front()->setting);
    const std::vector<std::string_view> varying = varyingTerms(settings);
    double y = 480;
    const double x = 90;
    for (std::size_t s = 0; s < groups.size(); ++s) {
        const QColor colour = Palette[s % std::size(Palette)];
        const double column = x + (s % 2) * 520.0;
        const double row = y + (s / 2) * 20.0;
        painter.setPen(QPen(colour, 3));
        painter.drawLine(QPointF(column, row + 8), QPointF(column + 30, row + 8));
        painter.setPen(Qt::black);
        painter.drawText(QRectF(column + 38, row, 460, 18), Qt::AlignLeft | Qt::AlignVCenter,
                         QString::fromStdString(settingLabel(settings[s], varying))
                             + QString(" (%1 runs)").arg(groups[s].size()));
    }
    y += ((groups.size() + 1) / 2) * 20.0 + 8;
    painter.setPen(QPen(Qt::darkGray, 2));
    painter.drawLine(QPointF(x, y + 8), QPointF(x + 30, y + 8));
    painter.setPen(QPen(Qt::darkGray, 2, Qt::DashLine));
    painter.drawLine(QPointF(x + 250, y + 8), QPointF(x + 280, y + 8));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 50));
    painter.drawRect(QRectF(x + 520, y + 2, 30, 12));
    painter.setBrush(Qt::NoBrush);
    painter.setPen(Qt::black);
    painter.drawText(QRectF(x + 38, y, 200, 18), Qt::AlignLeft | Qt::AlignVCenter,
                     withTruth ? "found (left), median (right)" : "median (right)");
    painter.drawText(QRectF(x + 288, y, 220, 18), Qt::AlignLeft | Qt::AlignVCenter, "goal reached (left)");
    painter.drawText(QRectF(x + 558, y, 300, 18), Qt::AlignLeft | Qt::AlignVCenter, "quartile band, Q1 to Q3 (right)");
}

void paintReport(QPainter &painter, const std::vector<RunRecord> &records)
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(QRect(0, 0, Width, reportHeight(groupBySetting(records).size())), Qt::white);
    QFont font("Liberation Sans");
    font.setPixelSize(13);
    painter.setFont(font);

    const auto groups = groupBySetting(records);
    int lastGeneration = 1;
    double lowestFitness = 1.0;
    bool withTruth = false;
    for (const RunRecord &record : records) {
        lastGeneration = std::max(lastGeneration, record.generations);
        if (!record.bestFitnessSteps.empty())
            lowestFitness = std::min(lowestFitness, record.bestFitnessSteps.front().second);
        withTruth = withTruth || record.error.has_value();
    }
    const std::vector<int> generations = sampleGenerations(lastGeneration);

    QFont titleFont = font;
    titleFont.setPixelSize(18);
    titleFont.setBold(true);
    painter.setFont(titleFont);
    painter.setPen(Qt::black);
    painter.drawText(QRectF(0, 10, Width, 28), Qt::AlignHCenter,
                     QString("gamatch-cli batch: %1 runs in %2 setting%3")
                         .arg(records.size())
                         .arg(groups.size())
                         .arg(groups.size() == 1 ? "" : "s"));
    painter.setFont(font);

    const Panel shares{QRectF(90, 80, 440, 340), static_cast<double>(lastGeneration), 0.0, 1.0};
    const double fitnessFloor = std::max(0.0, std::floor(lowestFitness * 10.0) / 10.0);
    const Panel fitness{QRectF(690, 80, 440, 340), static_cast<double>(lastGeneration), fitnessFloor, 1.0};
    drawAxes(painter, shares, withTruth ? "Share of runs found and at the goal" : "Share of runs at the goal",
             "generation", "share of runs", true);
    drawAxes(painter, fitness, "Elite fitness: median and quartiles", "generation", "elite fitness", false);

    for (std::size_t s = 0; s < groups.size(); ++s)
        drawSettingCurves(painter, groups[s], Palette[s % std::size(Palette)], generations, shares, fitness,
                          withTruth);
    drawReportLegend(painter, groups, withTruth);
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
    const int height = reportHeight(groupBySetting(records).size());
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
