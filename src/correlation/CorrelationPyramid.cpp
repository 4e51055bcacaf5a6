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

int CoarsestFactor(int templateWidth, int templateHeight, double smallestScale)
{
    const int side = std::min(templateWidth, templateHeight) / TemplateShrinkForScale(smallestScale);
    int factor = 1;
    while (side / (2 * factor) >= MinCoarseTemplateSide)
        factor *= 2;
    return factor;
}

CorrelationPyramid::CorrelationPyramid(const QImage &picture, const QImage &templ, int coarsestFactor,
                                       bool tolerateCornerOcclusion, double smallestScale,
                                       CorrelatedChannels channels)
{
    fitnesses.emplace_back(picture, templ, tolerateCornerOcclusion, smallestScale, channels);
    for (int factor = 2; factor <= coarsestFactor; factor *= 2)
        fitnesses.emplace_back(ShrinkByBoxes(picture, factor, channels), ShrinkByBoxes(templ, factor, channels),
                               tolerateCornerOcclusion, smallestScale, channels);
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

RefineResult CorrelationPyramid::refineDown(const ContinuousPlacement &start, int fromLevel, const PoseRange &poses,
                                            const StopRequest &stop)
{
    ContinuousPlacement placement = start;
    int evaluations = 0;
    for (int level = std::min(fromLevel, coarsest()); level > 0; --level) {
        const RefineResult atLevel = refinePlacement(fitnessAt(level), toLevel(placement, level),
                                                     {.halvings = CoarseLevelHalvings, .poses = poses, .stop = stop});
        placement = toFull(atLevel.placement, level);
        evaluations += atLevel.evaluations;
    }
    RefineResult atFull =
        refinePlacement(fitnessAt(0), placement, {.poses = poses, .followRidges = true, .stop = stop});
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
