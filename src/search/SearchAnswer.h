// The answer of a search: the one value every face shows.
#pragma once

#include "SearchConfiguration.h"
#include "SearchSpace.h"

struct SearchAnswer {
    // The angle signed (-14.5, not 345.5).
    ContinuousPlacement placement;
    // At full resolution, by `measure`.
    double fitness = 0.0;
    FitnessMeasure measure = FitnessMeasure::AbsoluteDifference;
};
