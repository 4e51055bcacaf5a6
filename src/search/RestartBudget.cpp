#include "RestartBudget.h"

#include "SearchConfiguration.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int InstanceRestartFactor = 2;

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

} // namespace

int BaseRestarts(int pictureWidth, int pictureHeight)
{
    constexpr long long PixelsPerRestart = 5000;
    constexpr long long FewestRestarts = 8;
    // Bounds the run on very large pictures; the rule holds up to a million pixels.
    constexpr long long MostRestarts = 200;
    const long long area = static_cast<long long>(pictureWidth) * pictureHeight;
    return static_cast<int>(std::clamp(area / PixelsPerRestart, FewestRestarts, MostRestarts));
}

int RestartsForInstances(int restarts, int instances)
{
    return instances > 1 ? std::min(MaxRestarts, restarts * InstanceRestartFactor) : restarts;
}

int FittedPresetRestarts(int restarts, const PoseRange &poses, int instances)
{
    const double forPoses = poseRestartFactor(poses);
    const double factor = instances > 1 ? forPoses : std::max(forPoses, OneInstanceRestartFactor);
    return std::min(MaxRestarts, static_cast<int>(std::ceil(restarts * factor)));
}

RestartBudget PresetRestartBudget(int pictureWidth, int pictureHeight, const PoseRange &poses, int instances)
{
    const int base = BaseRestarts(pictureWidth, pictureHeight);
    return {base, FittedPresetRestarts(RestartsForInstances(base, instances), poses, instances)};
}
