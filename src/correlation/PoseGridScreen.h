// A screen that looks at every pose: on one level of the pyramid, every
// placement of the template on a grid of scales and angles fine enough that
// no pose lies more than about a pixel's move of the template's edge from a
// grid pose, scored by normalised correlation over the whole level. Where
// populations sample the poses and can miss a narrow hill, the screen cannot:
// its best distinct peaks in every part of the pose grid are candidates.
#pragma once

#include "InvariantFitness.h"
#include "SearchSpace.h"

#include <cstdint>
#include <vector>

// How fine the grid is and what it keeps; the robust search's values, and
// why, are RobustPoseGrid's.
struct PoseGridOptions {
    // One grid step moves the template's far corner by this many pixels of
    // the screened level: the refinement climbs the rest of the way.
    double edgeStepPixels;
    // Each factor of 2 in scale is screened on its own level: the coarsest
    // that keeps the template's shorter side, at the factor's smallest scale,
    // at least this many pixels, and keeps this share of its contrast (the
    // standard deviation of its gray levels).
    int minimumSide;
    double detailKept;
    // The pose grid's parts: angles in sectors this wide, scales in factors of 2.
    double sectorDeg;
    // The best distinct peaks kept in each part.
    int peaksPerPart;
};

struct PoseGridPeak {
    // At full resolution; its correlation on the screened level.
    ContinuousPlacement placement;
    double correlation = 0.0;
};

struct PoseGridResult {
    // The best distinct peaks of every part, best first.
    std::vector<PoseGridPeak> peaks;
    // The poses scored, each over the whole level.
    std::int64_t poses = 0;
};

// The level (shrink factor 2^level) that scales from `scale` up are screened
// on, for the full-resolution template `fitness` holds (see minimumSide); 0
// when no coarser level keeps enough.
int PoseGridLevel(const InvariantFitness &fitness, double scale, const PoseGridOptions &options);

// Every pose of the grid over `poses`, each factor of 2 in scale on its own
// level of the full-resolution picture and template `fitness` holds, scored
// at every placement of the level; reads no generator, so the same pictures
// give the same peaks. A flat template or picture gives no peaks.
PoseGridResult ScreenPoseGrid(const InvariantFitness &fitness, const PoseRange &poses,
                              const PoseGridOptions &options);
