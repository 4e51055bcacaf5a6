// The robust preset's restart budget: the picture's base, and the total a
// run may spend over its poses and for its instances.
#include "RestartBudget.h"
#include "SearchConfiguration.h"

#include <gtest/gtest.h>

namespace {

constexpr PoseRange FullCircle{1.0, 2.0, -180.0, 180.0};
constexpr PoseRange HalfTurn{1.0, 2.0, -45.0, 45.0};

TEST(RestartBudget, GrowsWithThePictureThePosesAndTheInstances)
{
    struct Case {
        const char *name;
        int width;
        int height;
        PoseRange poses;
        int instances;
        RestartBudget budget;
    };
    const Case cases[] = {
        {"one instance gets half the base again", 721, 175, SearchedPoses, 1, {25, 38}},
        {"several instances twice the base", 721, 175, SearchedPoses, 2, {25, 50}},
        {"a third of a turn: three times the base", 721, 175, HalfTurn, 1, {25, 75}},
        {"three times the base, doubled for two instances", 721, 175, HalfTurn, 2, {25, 150}},
        {"the full circle: at most four times", 721, 175, FullCircle, 1, {25, 100}},
        {"a small picture: the fewest", 40, 40, SearchedPoses, 1, {8, 12}},
        {"a very large picture: the most", 4000, 3000, SearchedPoses, 1, {200, 300}},
        {"never more than MaxRestarts", 4000, 3000, FullCircle, 4, {200, MaxRestarts}},
    };
    for (const Case &c : cases) {
        const RestartBudget budget = PresetRestartBudget(c.width, c.height, c.poses, c.instances);
        EXPECT_EQ(budget.base, c.budget.base) << c.name;
        EXPECT_EQ(budget.total, c.budget.total) << c.name;
    }
}

// The preset's configuration spends its budget's total, and an explicit
// --restarts is only doubled for several instances.
TEST(RestartBudget, ThePresetRunsOnItsTotal)
{
    for (const int instances : {1, 3}) {
        SearchRequest request;
        request.robust = true;
        request.instances = instances;
        request.angleRange = {{-180.0, 180.0}};
        const ResolvedSearch preset = resolveSearch(request, 721, 175);
        EXPECT_EQ(preset.configuration.restarts, PresetRestartBudget(721, 175, FullCircle, instances).total);
        request.restarts = 10;
        EXPECT_EQ(resolveSearch(request, 721, 175).configuration.restarts, instances > 1 ? 20 : 10);
    }
}

} // namespace
