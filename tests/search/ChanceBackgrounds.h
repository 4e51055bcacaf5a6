// A chance background with round figures, for judging tables of peaks
// without pictures: only the template's information varies.
#pragma once

#include "Presence.h"

inline ChanceBackground backgroundOf(double independentPixels)
{
    ChanceBackground background;
    background.scores = {.meanZ = 0.2, .sdZ = 0.15, .placements = 512};
    background.information.correlationLength = 2.0;
    background.information.independentPixels = independentPixels;
    background.independentPlacements = 1000.0;
    return background;
}
