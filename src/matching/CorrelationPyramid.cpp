#include "CorrelationPyramid.h"

#include <QRgb>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Refinement on a coarse level only has to bring a placement into the next
// finer level's hill; full resolution gets the whole refinement.
constexpr int CoarseLevelHalvings = 3;

} // namespace

int CoarsestFactor(int templateWidth, int templateHeight)
{
    const int side = std::min(templateWidth, templateHeight);
    int factor = 1;
    while (side / (2 * factor) >= MinCoarseTemplateSide)
        factor *= 2;
    return factor;
}

QImage ShrinkByBoxes(const QImage &image, int factor)
{
    const QImage source = image.convertToFormat(QImage::Format_ARGB32);
    if (factor <= 1)
        return source;
    const int width = source.width() / factor;
    const int height = source.height() / factor;
    QImage shrunk(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
        auto *out = reinterpret_cast<QRgb *>(shrunk.scanLine(y));
        for (int x = 0; x < width; ++x) {
            int sum = 0;
            int unmasked = 0;
            for (int j = 0; j < factor; ++j) {
                const auto *in = reinterpret_cast<const QRgb *>(source.constScanLine(y * factor + j)) + x * factor;
                for (int i = 0; i < factor; ++i) {
                    if (qAlpha(in[i]) < MaskAlphaThreshold)
                        continue;
                    sum += GrayLevelOf(in[i]);
                    ++unmasked;
                }
            }
            const int gray = unmasked > 0 ? (2 * sum + unmasked) / (2 * unmasked) : 0;
            const bool masked = 2 * unmasked < factor * factor;
            out[x] = qRgba(gray, gray, gray, masked ? 0 : 255);
        }
    }
    return shrunk;
}

CorrelationPyramid::CorrelationPyramid(const QImage &picture, const QImage &templ, int coarsestFactor,
                                       bool tolerateCornerOcclusion)
{
    fitnesses.emplace_back(picture, templ, tolerateCornerOcclusion);
    for (int factor = 2; factor <= coarsestFactor; factor *= 2)
        fitnesses.emplace_back(ShrinkByBoxes(picture, factor), ShrinkByBoxes(templ, factor), tolerateCornerOcclusion);
}

// Both placements turn and scale the template about their own centres, and
// a level's centre, taken back to full resolution, lies (dx, dy) from the
// full one's. So the shifts differ by (I - sR)(dx, dy) besides the factor.
CorrelationPyramid::ShiftDifference CorrelationPyramid::shiftDifference(int level, double scale,
                                                                       double angleDeg) const
{
    const int f = factor(level);
    const InvariantFitness &full = fitnesses.front();
    const InvariantFitness &coarse = fitnesses[static_cast<std::size_t>(level)];
    const double dx = f * (coarse.templateWidth() / 2.0) + (f - 1) / 2.0 - full.templateWidth() / 2.0;
    const double dy = f * (coarse.templateHeight() / 2.0) + (f - 1) / 2.0 - full.templateHeight() / 2.0;
    const double angle = angleDeg * (std::numbers::pi / 180.0);
    const double uX = scale * std::cos(angle);
    const double uY = scale * std::sin(angle);
    return {dx - (uX * dx - uY * dy), dy - (uY * dx + uX * dy)};
}

ContinuousPlacement CorrelationPyramid::toFull(const ContinuousPlacement &atLevel, int level) const
{
    if (level == 0)
        return atLevel;
    const ShiftDifference d = shiftDifference(level, atLevel.scale, atLevel.angleDeg);
    const int f = factor(level);
    return {d.x + f * atLevel.x, d.y + f * atLevel.y, atLevel.scale, atLevel.angleDeg};
}

ContinuousPlacement CorrelationPyramid::toLevel(const ContinuousPlacement &full, int level) const
{
    if (level == 0)
        return full;
    const ShiftDifference d = shiftDifference(level, full.scale, full.angleDeg);
    const int f = factor(level);
    return {(full.x - d.x) / f, (full.y - d.y) / f, full.scale, full.angleDeg};
}

double CorrelationPyramid::correlation(int level, const ContinuousPlacement &placement)
{
    return fitnessAt(level).correlation(toLevel(placement, level));
}

RefineResult CorrelationPyramid::refineDown(const ContinuousPlacement &start, int fromLevel)
{
    ContinuousPlacement placement = start;
    int evaluations = 0;
    for (int level = std::min(fromLevel, coarsest()); level > 0; --level) {
        RefineOptions options;
        options.halvings = CoarseLevelHalvings;
        const RefineResult atLevel = refinePlacement(fitnessAt(level), toLevel(placement, level), options);
        placement = toFull(atLevel.placement, level);
        evaluations += atLevel.evaluations;
    }
    RefineResult atFull = refinePlacement(fitnessAt(0), placement);
    atFull.evaluations += evaluations;
    // The coarse levels may have led somewhere worse at full resolution.
    if (fromLevel > 0) {
        const double startCorrelation = fitnessAt(0).correlation(start);
        ++atFull.evaluations;
        if (startCorrelation > atFull.correlation)
            return {start, startCorrelation, atFull.evaluations};
    }
    return atFull;
}
