#include "SearchConfiguration.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <tuple>

namespace {

// The preset's run: generations bound the work only loosely, the restarts
// after each stall of RobustStall generations bound it. A short stall spends
// the work on more populations: on the benchmark set more of them find a
// narrow hill of the truth than longer-lived ones do.
constexpr int RobustGenerations = 100000;
constexpr int RobustStall = 15;
// A photograph often holds a wrong placement above the exact search's goal
// (a correlation of 0.98 on a smooth or repetitive picture), so the preset
// ends on its restarts alone: only a perfect correlation reaches this.
constexpr double RobustStopFitness = 1.0;
constexpr int RobustCandidates = 12;
constexpr int RobustBits = 12;
constexpr int InstanceRestartFactor = 2;

// One restart for about 5,000 pixels: more populations for larger pictures.
int robustRestarts(int pictureWidth, int pictureHeight)
{
    constexpr long long PixelsPerRestart = 5000;
    constexpr long long FewestRestarts = 8;
    // Bounds the run on very large pictures; the rule holds up to a million pixels.
    constexpr long long MostRestarts = 200;
    const long long area = static_cast<long long>(pictureWidth) * pictureHeight;
    return static_cast<int>(std::clamp(area / PixelsPerRestart, FewestRestarts, MostRestarts));
}

// Four times the populations found the template on the full circle in 91 %
// of the benchmark's runs (67 % with the standard range's number), at most
// the CPU the wider range may cost.
constexpr double MostPoseRestartFactor = 4.0;
double poseRestartFactor(const PoseRange &poses)
{
    const double turns = (poses.angleMaxDeg - poses.angleMinDeg) / (SearchedPoses.angleMaxDeg - SearchedPoses.angleMinDeg);
    const double octaves = std::log2(poses.scaleMax / poses.scaleMin)
                           / std::log2(SearchedPoses.scaleMax / SearchedPoses.scaleMin);
    return std::clamp(turns * octaves, 1.0, MostPoseRestartFactor);
}

// One instance gets at least half as many restarts again as the picture's
// base. A run spends them only while its answer is unsure, as a sure one
// ends early: some populations reach an occluded template's narrow hill
// only after the base restarts. On the benchmark and presence sets (seeds
// 1 and 2) this gave 1 right answer more of 396 on the training sets and 4
// of 396 on the held-out ones, none fewer, for 32 % more CPU by the sums
// (38 % on the absent templates' runs, which spend them all). Twice the
// base gave 8 more and one absent template believed, for 65 % more.
// Several instances are not helped: their runs with more restarts found no
// more copies.
constexpr double OneInstanceRestartFactor = 1.5;

std::string rangeText(const std::pair<double, double> &range)
{
    char text[64];
    std::snprintf(text, sizeof text, "'%g,%g'", range.first, range.second);
    return text;
}

// A range out of its bounds, or empty; empty when it is sound.
std::string rangeRefusal(const std::optional<std::pair<double, double>> &range, const char *option, double lowest,
                         double highest)
{
    if (!range)
        return {};
    const auto [min, max] = *range;
    if (min >= lowest && max <= highest && min < max)
        return {};
    char bounds[96];
    std::snprintf(bounds, sizeof bounds, "MIN,MAX with %g <= MIN < MAX <= %g", lowest, highest);
    return std::string(option) + ": " + rangeText(*range) + " is not " + bounds;
}

std::string refusal(const SearchRequest &request, const SearchConfiguration &resolved)
{
    for (const std::string &bad : {rangeRefusal(request.scaleRange, "--scale-range", LowestScale, HighestScale),
                                   rangeRefusal(request.angleRange, "--angle-range", LowestAngleDeg, HighestAngleDeg)})
        if (!bad.empty())
            return bad;
    const bool correlation = resolved.measure == FitnessMeasure::Correlation;
    if (request.robust && !correlation)
        return "--fitness sad: contradicts --robust, which searches by the correlation";
    if (resolved.poses != SearchedPoses && !correlation) {
        const char *option = resolved.poses.scaleMin != SearchedPoses.scaleMin
                || resolved.poses.scaleMax != SearchedPoses.scaleMax
            ? "--scale-range"
            : "--angle-range";
        return std::string(option) + ": the absolute difference searches scale 1 to 2 and -15 to 15 degrees "
                                     "only; other poses need the correlation (--fitness ncc or --robust)";
    }
    const std::pair<bool, const char *> needCorrelation[] = {{request.mask, "--mask"},
                                                             {request.refine, "--refine"},
                                                             {request.pyramid, "--pyramid"},
                                                             {request.cornerOcclusion, "--occlusion"},
                                                             {request.matchBlur, "--match-blur"}};
    for (const auto &[given, option] : needCorrelation)
        if (given && !correlation)
            return std::string(option) + ": needs the correlation (--fitness ncc or --robust)";
    if (request.allRestarts && !request.robust)
        return "--all-restarts: needs --robust, whose restarts end once the answer is sure";
    if (request.poseGrid && !request.robust)
        return "--pose-grid: needs --robust, whose screens it joins";
    if (request.instances && !correlation)
        return "--instances: needs the correlation (--fitness ncc or --robust)";
    if (request.candidates && !resolved.correlation.pyramid)
        return "--candidates: needs --pyramid or --robust";
    if (request.restarts && *request.restarts > 0 && resolved.run.stallGenerations == 0)
        return "--restarts: needs --stall, the generations without progress after which a run restarts";
    // Each population gives one candidate: without restarts there is only one to choose from.
    const std::string needRestarts = ": more than 1 needs restarts after stalls (--robust, or --restarts N with "
                                     "--stall N): each population gives one candidate";
    if (request.instances && *request.instances > 1 && !resolved.restartsAfterStalls())
        return "--instances" + needRestarts;
    if (request.candidates && *request.candidates > 1 && !resolved.restartsAfterStalls())
        return "--candidates" + needRestarts;
    return {};
}

} // namespace

SearchConfiguration RobustSearch(int pictureWidth, int pictureHeight)
{
    SearchConfiguration robust;
    robust.run.generations = RobustGenerations;
    robust.run.stallGenerations = RobustStall;
    robust.run.stopFitness = RobustStopFitness;
    robust.bitsPerCoordinate = RobustBits;
    robust.measure = FitnessMeasure::Correlation;
    robust.restarts = robustRestarts(pictureWidth, pictureHeight);
    robust.correlation = {.mask = true,
                          .leaveOutClipped = true,
                          .refine = true,
                          .pyramid = true,
                          .candidates = RobustCandidates,
                          .cornerOcclusion = true,
                          .matchBlur = true,
                          .endWhenSure = true,
                          .ringScreen = true};
    return robust;
}

void askForInstances(SearchConfiguration &configuration, int instances)
{
    configuration.instances = instances;
    // The restarts' optima are where the other copies are found: with more
    // than one instance asked for, twice as many populations look.
    if (instances > 1)
        configuration.restarts = std::min(MaxRestarts, configuration.restarts * InstanceRestartFactor);
}

void fitPresetRestarts(SearchConfiguration &configuration)
{
    const double forPoses = poseRestartFactor(configuration.poses);
    const double factor = configuration.instances > 1 ? forPoses : std::max(forPoses, OneInstanceRestartFactor);
    const double restarts = std::ceil(configuration.restarts * factor);
    configuration.restarts = std::min(MaxRestarts, static_cast<int>(restarts));
}

ResolvedSearch resolveSearch(const SearchRequest &request, int pictureWidth, int pictureHeight)
{
    SearchConfiguration c = request.robust ? RobustSearch(pictureWidth, pictureHeight) : ExactSearch;
    c.bitsPerCoordinate = request.bitsPerCoordinate.value_or(c.bitsPerCoordinate);
    c.measure = request.measure.value_or(c.measure);
    c.restarts = request.restarts.value_or(c.restarts);
    c.run.generations = request.generations.value_or(c.run.generations);
    c.run.stallGenerations = request.stallGenerations.value_or(c.run.stallGenerations);
    c.run.stopFitness = request.stopFitness.value_or(c.run.stopFitness);
    askForInstances(c, request.instances.value_or(c.instances));
    CorrelationComponents &parts = c.correlation;
    parts.mask = parts.mask || request.mask;
    parts.refine = parts.refine || request.refine;
    parts.pyramid = parts.pyramid || request.pyramid;
    parts.candidates = request.candidates.value_or(parts.candidates);
    parts.cornerOcclusion = parts.cornerOcclusion || request.cornerOcclusion;
    parts.matchBlur = parts.matchBlur || request.matchBlur;
    parts.endWhenSure = parts.endWhenSure && !request.allRestarts;
    parts.poseGridScreen = parts.poseGridScreen || request.poseGrid;
    if (request.scaleRange)
        std::tie(c.poses.scaleMin, c.poses.scaleMax) = *request.scaleRange;
    if (request.angleRange)
        std::tie(c.poses.angleMinDeg, c.poses.angleMaxDeg) = *request.angleRange;
    if (request.robust && !request.restarts)
        fitPresetRestarts(c);
    ResolvedSearch resolved{c, refusal(request, c)};
    return resolved;
}
