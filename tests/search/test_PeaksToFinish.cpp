// Which distinct peaks are finished before the instances are chosen: the
// instances asked for always, then those that may still overtake the best,
// by their own correlations and, where the template's shrink differs
// between them, by the same template's.
#include "PeaksToFinish.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

TEST(PeaksToFinish, FinishesThePeaksThatMayOvertakeTheBest)
{
    struct Case {
        const char *name;
        std::vector<double> correlations;
        std::optional<std::vector<double>> sameTemplate;
        FinishingRule rule;
        std::vector<std::size_t> finished;
    };
    const Case cases[] = {
        {"only those within the catch-up", {0.99, 0.97, 0.95, 0.90}, std::nullopt, {1, 8, 0.05}, {0, 1, 2}},
        {"no more than the most", {0.99, 0.99, 0.99, 0.99}, std::nullopt, {1, 3, 0.05}, {0, 1, 2}},
        {"the instances asked for whatever their scores", {0.99, 0.5, 0.4}, std::nullopt, {2, 8, 0.05}, {0, 1}},
        {"no peaks", {}, std::nullopt, {1, 8, 0.05}, {}},
        {"a peak far below by its own template but best by the same one",
         {0.95, 0.94, 0.94, 0.93, 0.60},
         std::vector<double>{0.90, 0.89, 0.89, 0.88, 0.97},
         {1, 8, 0.05},
         {0, 1, 2, 3, 4}},
        {"by the same template too, only within the catch-up and the most",
         {0.95, 0.94, 0.80, 0.70},
         std::vector<double>{0.96, 0.80, 0.97, 0.95},
         {1, 2, 0.05},
         {0, 1, 2}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PeaksToFinish(c.correlations, c.sameTemplate, c.rule), c.finished) << c.name;
}

// The best on the shrunk pictures are finished whatever their rank at full
// resolution, after the others, but only within the catch-up of the best.
TEST(PeaksToFinish, FinishesTheLevelsBestWithinTheCatchUp)
{
    struct Case {
        const char *name;
        std::vector<std::size_t> levelBests;
        std::vector<std::size_t> finished;
    };
    const std::vector<double> correlations{0.99, 0.98, 0.97, 0.96, 0.90};
    const Case cases[] = {
        {"beyond the most", {3}, {0, 1, 3}},
        {"already finished", {1}, {0, 1}},
        {"too far below", {4}, {0, 1}},
        {"in rank order", {4, 3, 2}, {0, 1, 2, 3}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PeaksToFinish(correlations, std::nullopt, {1, 2, 0.05}, c.levelBests), c.finished) << c.name;
}

} // namespace
