// Robust Mode's settings as the window turns them into a search: whatever
// the dialog allows, the configuration asks for nothing the command line
// would refuse as changing nothing.
#include "RobustSettings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <utility>

namespace {

TEST(RobustSettingsTest, CandidatesAndInstancesCountOnlyWhereTheyCan)
{
    for (const std::optional<int> restarts : {std::optional<int>(), std::optional<int>(0), std::optional<int>(3)})
        for (const bool pyramid : {false, true})
            for (const int instances : {1, 5}) {
                RobustSettings settings;
                settings.restarts = restarts;
                settings.parts.pyramid = pyramid;
                settings.parts.candidates = 12;
                settings.instances = instances;
                const SearchConfiguration configuration = robustConfiguration(settings, QSize(721, 175));
                const bool restarting = configuration.restartsAfterStalls();
                EXPECT_EQ(restarting, restarts != 0);
                EXPECT_EQ(configuration.correlation.candidates, pyramid && restarting ? 12 : 1);
                EXPECT_EQ(configuration.instances, restarting ? instances : 1);
                // More instances look with twice the restarts, as on the command
                // line, and the preset gives one instance half as many again.
                const int base = restarts.value_or(RobustSearch(721, 175).restarts);
                const int one = restarts ? base : static_cast<int>(std::ceil(1.5 * base));
                EXPECT_EQ(configuration.restarts, instances > 1 ? 2 * base : one);
            }
}

// Over wider poses the window runs as many populations as the command line.
TEST(RobustSettingsTest, WiderPosesRestartAsOnTheCommandLine)
{
    const PoseRange circle{1.0, 2.0, -180.0, 180.0};
    const PoseRange wide{0.5, 3.0, -180.0, 180.0};
    const PoseRange threeTurns{1.0, 2.0, -45.0, 45.0};
    for (const PoseRange &poses : {SearchedPoses, threeTurns, circle, wide})
        for (const std::optional<int> restarts : {std::optional<int>(), std::optional<int>(10)})
            for (const int instances : {1, 3}) {
                RobustSettings settings;
                settings.poses = poses;
                settings.restarts = restarts;
                settings.instances = instances;
                SearchRequest request;
                request.robust = true;
                request.scaleRange = std::pair{poses.scaleMin, poses.scaleMax};
                request.angleRange = std::pair{poses.angleMinDeg, poses.angleMaxDeg};
                request.restarts = restarts;
                request.instances = instances;
                const ResolvedSearch commandLine = resolveSearch(request, 721, 175);
                ASSERT_EQ(commandLine.error, "");
                EXPECT_EQ(robustConfiguration(settings, QSize(721, 175)).restarts, commandLine.configuration.restarts)
                    << poses.angleMinDeg << ".." << poses.angleMaxDeg << ", restarts " << restarts.value_or(-1)
                    << ", instances " << instances;
            }
}

} // namespace
