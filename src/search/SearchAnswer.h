// The answer of a search: the one value every face shows.
#pragma once

#include "Presence.h"
#include "SearchConfiguration.h"
#include "SearchSpace.h"

#include <optional>

struct SearchAnswer {
    // The angle signed (-14.5, not 345.5).
    ContinuousPlacement placement;
    // At full resolution, by `measure`.
    double fitness = 0.0;
    FitnessMeasure measure = FitnessMeasure::AbsoluteDifference;
    // Whether the template is there and how sure that is: judged after a
    // correlation search, only reading; none in the exact search.
    std::optional<Presence> presence;
};
