// The settings of one search run, and their defaults: the window's four
// fields and the command line start from the same values.
#pragma once

#include "PlacementGenome.h"

struct SearchSettings {
    int populationSize = 50; // 1..MaxPopulationSize
    int generations = 300;   // the most generations a run makes
    double crossRate = 0.8;
    double mutationRate = 0.01;
    // The elite fitness at which a run has reached its goal and ends.
    double stopFitness = StopFitness;
    // A run also ends after this many generations in a row without a better
    // elite; 0 never ends a run for that.
    int stallGenerations = 0;

    friend bool operator==(const SearchSettings &, const SearchSettings &) = default;
};
inline constexpr SearchSettings DefaultSearchSettings{};
