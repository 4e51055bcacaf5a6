// An answer on the edge of the poses searched: the search could not look
// past it, so the template may lie beyond, at a larger or smaller scale or
// turned further. Such an answer says so, and how to look further.
#pragma once

#include "SearchConfiguration.h"
#include "SearchSpace.h"

#include <string>

// Which ends of `poses` the placement's scale and angle sit on (within
// RangeLimitTolerance of the scale, RangeLimitAngleDeg of the angle); an
// angle has no end on the full circle.
struct RangeLimits {
    bool lowestScale = false;
    bool highestScale = false;
    bool lowestAngle = false;
    bool highestAngle = false;
    bool any() const { return lowestScale || highestScale || lowestAngle || highestAngle; }
};
inline constexpr double RangeLimitTolerance = 1e-3; // a share of the scale
inline constexpr double RangeLimitAngleDeg = 0.05;
RangeLimits rangeLimitsOf(const ContinuousPlacement &placement, const PoseRange &poses);

// One sentence naming each end the placement sits on and suggesting the
// wider range to search; empty when it sits on none.
std::string rangeLimitNote(const ContinuousPlacement &placement, const PoseRange &poses);
// The note on an answer of `configuration`'s search: with the correlation
// only, as the exact search's summaries stay as they always were.
std::string answerRangeLimitNote(const SearchConfiguration &configuration, const ContinuousPlacement &answer);
