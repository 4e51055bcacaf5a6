// The settings of one search run, and their defaults: the window's four
// fields and the command line start from the same values.
#pragma once

struct SearchSettings {
    int populationSize = 50; // 1..MaxPopulationSize
    int generations = 300;   // the most generations a run makes
    double crossRate = 0.8;
    double mutationRate = 0.01;
};
inline constexpr SearchSettings DefaultSearchSettings{};
