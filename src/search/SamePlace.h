// When two placements of the template count as one place, in the placed
// template's own units, so that each means the same at every scale. The
// robust search asks it in three ways, each for its use: the same spot (a
// hill's top, its pose included), near a spot (where a population looking
// for other copies should not climb, whatever its pose), and one instance
// found twice (footprints that overlap, as the answers are reported).
#pragma once

#include "SearchSpace.h"

struct TemplateSize {
    int width = 0;
    int height = 0;

    int shorterSide() const { return width < height ? width : height; }
};

// Two candidates' placements are the same spot when their centres lie
// within an eighth of the template's shorter side as placed at the smaller
// of their scales, their scales differ by less than a tenth of it, and
// their angles by less than SameSpotAngleDeg. Symmetric.
bool SameSpot(const ContinuousPlacement &a, const ContinuousPlacement &b, const TemplateSize &templ);

// Whether `placement`'s centre lies within a quarter of the template's
// shorter side, as placed at `spot`, of `spot`'s centre: near enough that a
// new population looking for other instances leaves it alone.
bool NearSpot(const ContinuousPlacement &placement, const ContinuousPlacement &spot, const TemplateSize &templ);

// Whether two placements are one instance found twice: their footprints
// overlap by at least SameInstanceOverlap.
bool SameInstance(const ContinuousPlacement &a, const ContinuousPlacement &b, const TemplateSize &templ);

// The share of `candidates` that populations gave (`screened` false) whose
// placement (`placementOf(candidate)`) is SameInstance as `placement`: how
// many populations agree on it. 0 without any.
template <class Candidates, class PlacementOf>
double ShareOnFootprint(const Candidates &candidates, PlacementOf placementOf, const ContinuousPlacement &placement,
                        const TemplateSize &templ)
{
    long populations = 0;
    long on = 0;
    for (const auto &candidate : candidates) {
        if (candidate.screened)
            continue;
        ++populations;
        on += SameInstance(placementOf(candidate), placement, templ);
    }
    return populations > 0 ? static_cast<double>(on) / static_cast<double>(populations) : 0.0;
}
