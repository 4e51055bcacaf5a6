// The correlation of a template with a picture at several resolutions: the
// picture and the template shrunk together by 2, 4, ... A search scores
// placements at the coarsest level, where the correlation's hills are as many
// picture pixels wide as the level is coarse and each score is cheaper, and
// then follows a placement down to full resolution, refining it on every
// level. Placements always speak in full-resolution terms; the pyramid maps
// them to each level itself.
#pragma once

#include "InvariantFitness.h"
#include "LocalRefinement.h"
#include "ShrinkByBoxes.h"

#include <QImage>

#include <vector>

// The template's shorter side at the coarsest level stays at least this many
// pixels: smaller templates tell too little apart.
inline constexpr int MinCoarseTemplateSide = 12;

// The coarsest shrink factor, a power of two, that keeps the template's
// shorter side at least MinCoarseTemplateSide pixels (1 for small templates).
// Below scale 1 a level scores the template shrunk once more (see
// InvariantFitness::correlation), so with `smallestScale` below 1 that
// further shrink counts too: the side kept is the one at the smallest scale.
int CoarsestFactor(int templateWidth, int templateHeight, double smallestScale = 1.0);


// Copies share every level's picture and template, read-only, and sample
// into buffers of their own: one pyramid built for a batch can be copied
// into every engine, and the copies scored on several threads at once.
class CorrelationPyramid {
public:
    // Levels from full resolution down to `coarsestFactor` (a power of two).
    // The template's alpha counts as a mask, as in InvariantFitness; drop it
    // beforehand for a search without a mask. Every level tolerates corner
    // occlusion, or none does. Every level keeps the templates that scales
    // down to `smallestScale` need (see InvariantFitness), and reads the
    // same `channels`, shrunk channel by channel in colour.
    CorrelationPyramid(const QImage &picture, const QImage &templ, int coarsestFactor,
                       bool tolerateCornerOcclusion = false, double smallestScale = 1.0,
                       CorrelatedChannels channels = CorrelatedChannels::Gray);

    int levels() const { return static_cast<int>(fitnesses.size()); }
    // Level 0 is full resolution; level k is shrunk by 2^k.
    int factor(int level) const { return 1 << level; }
    int coarsest() const { return levels() - 1; }

    // The correlation at `level` of a full-resolution placement.
    double correlation(int level, const ContinuousPlacement &placement);
    // A full-resolution placement refined by refinePlacement on each level
    // from `fromLevel` down to full resolution; the correlation returned is
    // the full-resolution one, never worse than the start's there. Steps are
    // in the pixels of each level; scale and angle stay within `poses`.
    // Once `stop` is requested each level's refinement ends at once.
    RefineResult refineDown(const ContinuousPlacement &start, int fromLevel, const PoseRange &poses = SearchedPoses,
                            const StopRequest &stop = {});

    // The placement at `level` that puts the template where `full` puts it
    // at full resolution, and back. Level pixel p covers full-resolution
    // points f * p .. f * p + f - 1, so its centre is f * p + (f - 1) / 2.
    ContinuousPlacement toLevel(const ContinuousPlacement &full, int level) const;
    ContinuousPlacement toFull(const ContinuousPlacement &atLevel, int level) const;

    InvariantFitness &fitnessAt(int level) { return fitnesses[static_cast<std::size_t>(level)]; }
    const InvariantFitness &fitnessAt(int level) const { return fitnesses[static_cast<std::size_t>(level)]; }

private:
    // The full-resolution shift minus factor times the level's shift, for
    // placements that put the template in the same place.
    struct ShiftDifference {
        double x;
        double y;
    };
    ShiftDifference shiftDifference(int level, double scale, double angleDeg) const;

    std::vector<InvariantFitness> fitnesses;
};
