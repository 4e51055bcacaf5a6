// When two placements of the template count as one place. The robust
// search asks it in three ways, each tuned for its use: populations that
// ended on the same spot, a spot earlier populations visited often, and two
// answers that are one instance found twice.
#pragma once

#include "SearchSpace.h"

struct TemplateSize {
    int width = 0;
    int height = 0;

    int shorterSide() const { return width < height ? width : height; }
};

// Two candidates' placements are the same spot when their centres lie
// within an eighth of the template's shorter side and their scales and
// angles are as close (SameSpotScale, SameSpotAngleDeg).
bool SameSpot(const ContinuousPlacement &a, const ContinuousPlacement &b, const TemplateSize &templ);

// Whether `placement`'s centre lies within a quarter of the template's
// shorter side, as placed at `spot`, of `spot`'s centre: near enough that a
// new population looking for other instances leaves it alone.
bool NearSpot(const ContinuousPlacement &placement, const ContinuousPlacement &spot, const TemplateSize &templ);

// Whether two placements are one instance found twice: their footprints
// overlap by at least SameInstanceOverlap.
bool SameInstance(const ContinuousPlacement &a, const ContinuousPlacement &b, const TemplateSize &templ);
