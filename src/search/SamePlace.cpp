#include "SamePlace.h"

#include "Footprint.h"
#include "RobustTuning.h"

#include <algorithm>
#include <cmath>

bool SameSpot(const ContinuousPlacement &a, const ContinuousPlacement &b, const TemplateSize &templ)
{
    // In the placed template's own units, so that it means the same at every scale.
    const double scale = std::min(a.scale, b.scale);
    // Equal shifts put equal centres in the same place.
    return std::hypot(a.x - b.x, a.y - b.y) < SameSpotShareOfSide * templ.shorterSide() * scale
        && std::abs(a.scale - b.scale) < SameSpotScale * scale
        && std::abs(NormalisedAngle(a.angleDeg - b.angleDeg)) < SameSpotAngleDeg;
}

bool NearSpot(const ContinuousPlacement &placement, const ContinuousPlacement &spot, const TemplateSize &templ)
{
    const double reach = VisitedSpotShareOfSide * templ.shorterSide() * spot.scale;
    const double dx = placement.x - spot.x;
    const double dy = placement.y - spot.y;
    // Asked at every evaluation: the square about the spot spares most far
    // spots the distance, which is never below either side.
    return std::abs(dx) < reach && std::abs(dy) < reach && std::hypot(dx, dy) < reach;
}

bool SameInstance(const ContinuousPlacement &a, const ContinuousPlacement &b, const TemplateSize &templ)
{
    return FootprintOverlap(a, b, templ.width, templ.height) >= SameInstanceOverlap;
}
