// Where a placed template lies in the picture: the quadrilateral its
// rectangle covers, and how much two of them overlap. Two answers whose
// footprints overlap much are one instance found twice.
#pragma once

#include "SearchSpace.h"

#include <array>
#include <cstddef>
#include <limits>
#include <vector>

struct FootprintPoint {
    double x = 0.0;
    double y = 0.0;
};

// The corners of a templateWidth x templateHeight template under
// `placement`, in the order of its top-left, top-right, bottom-right and
// bottom-left corners (the convention of InvariantFitness.h).
std::array<FootprintPoint, 4> FootprintOf(const ContinuousPlacement &placement, int templateWidth,
                                          int templateHeight);

// The area both footprints cover over the area either covers: 1 for the
// same placement, 0 for footprints that only touch or lie apart.
double FootprintOverlap(const ContinuousPlacement &a, const ContinuousPlacement &b, int templateWidth,
                        int templateHeight);

// Two placements whose footprints share at least this share of the area
// either covers are one instance found twice: for equal footprints, a third
// of each. Footprints that only touch share nothing.
inline constexpr double SameInstanceOverlap = 0.2;

struct DistinctPlacements {
    // Indices of the first `count` placements that overlap no earlier kept one.
    std::vector<std::size_t> instances;
    // Indices of the placements after those, each overlapping neither an
    // instance nor an earlier one of these.
    std::vector<std::size_t> elsewhere;
};

// Non-maximum suppression of `bestFirst` (sorted best first) by footprint
// overlap; the first placement is always the first instance. It stops once
// `mostDistinct` placements (instances and elsewhere together) are kept.
DistinctPlacements SuppressOverlapping(const std::vector<ContinuousPlacement> &bestFirst, int count,
                                       int templateWidth, int templateHeight,
                                       std::size_t mostDistinct = std::numeric_limits<std::size_t>::max());
