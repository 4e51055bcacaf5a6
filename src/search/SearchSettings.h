// The settings of one search run, and their defaults: the window's four
// fields and the command line start from the same values.
#pragma once

#include "PlacementGenome.h"

#include <algorithm>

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
};
inline constexpr SearchSettings DefaultSearchSettings{};

// The parts of a search that can be changed for real photographs. The
// defaults are the window's exact search, bit for bit.
struct SearchComponents {
    // 8 with the exact fitness is the 8-bit genome of whole pixels; anything
    // else reads 4 groups of this many bits as a continuous placement.
    int bitsPerCoordinate = 8; // 1..12
    // The zero-mean normalised cross-correlation, blind to brightness and
    // contrast, instead of the sum of absolute differences.
    bool invariantFitness = false;
    // With the invariant fitness: template pixels whose alpha is below 128
    // take no part.
    bool mask = false;
    // When the run ends, the best placement is refined by a local search of
    // the correlation, to sub-pixel position and continuous scale and angle.
    bool refine = false;
    // With a stall limit: how many times a stalled run starts again from a
    // new random population, keeping the best placement found before.
    int restarts = 0;
    // With the invariant fitness: the search scores placements on the
    // picture and template shrunk together (CorrelationPyramid), and the
    // best restarts are refined level by level down to full resolution.
    bool pyramid = false;
    // With the pyramid: how many of the best distinct restarts are followed
    // down to full resolution; the best there is the answer.
    int candidates = 1;
    // With the invariant fitness: the correlation allows for something else
    // over one corner of the template (InvariantFitness, corner occlusion).
    bool cornerOcclusion = false;
    // With the invariant fitness: the answer is refined once more against
    // the picture blurred to match a blurrier template (RefineWithMatchedBlur).
    bool matchBlur = false;

    bool isExact() const { return bitsPerCoordinate == 8 && !invariantFitness && !refine; }
};
inline constexpr SearchComponents ExactSearchComponents{};

inline constexpr int MaxRestarts = 1000;
// The preset for photographs: generations bound the work only loosely, the
// restarts after each stall of RobustStall generations bound it. A short
// stall spends the work on more populations: on the benchmark set more of
// them find a narrow hill of the truth than longer-lived ones do.
inline constexpr int RobustGenerations = 100000;
inline constexpr int RobustStall = 15;
// A photograph often holds a wrong placement above the exact search's goal
// (a correlation of 0.98 on a smooth or repetitive picture), so the preset
// ends on its restarts alone: only a perfect correlation reaches this.
inline constexpr double RobustStopFitness = 1.0;

// The run settings of the preset for photographs; the rest are the defaults.
inline SearchSettings RobustSearchSettings()
{
    SearchSettings robust;
    robust.generations = RobustGenerations;
    robust.stallGenerations = RobustStall;
    robust.stopFitness = RobustStopFitness;
    return robust;
}

// The components the measurements chose for photographs: the fine genome,
// the invariant fitness with the mask, the pyramid with refinement of the
// best distinct restarts, restarts in proportion to the picture's area
// (one for about 5,000 pixels), tolerance of an occluded corner, and the
// answer refined against the picture blurred to match the template.
inline constexpr int RobustCandidates = 12;
inline SearchComponents RobustSearchComponents(int pictureWidth, int pictureHeight)
{
    constexpr long long PixelsPerRestart = 5000;
    constexpr long long FewestRestarts = 8;
    // Bounds the run on very large pictures; the rule holds up to a million pixels.
    constexpr long long MostRestarts = 200;
    const long long area = static_cast<long long>(pictureWidth) * pictureHeight;
    SearchComponents robust;
    robust.bitsPerCoordinate = 12;
    robust.invariantFitness = true;
    robust.mask = true;
    robust.refine = true;
    robust.restarts = static_cast<int>(std::clamp(area / PixelsPerRestart, FewestRestarts, MostRestarts));
    robust.pyramid = true;
    robust.candidates = RobustCandidates;
    robust.cornerOcclusion = true;
    robust.matchBlur = true;
    return robust;
}
