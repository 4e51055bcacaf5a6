// Which of a run's peaks become its instances, from tables of peaks at full
// resolution: one instance found twice counts once, the instances come best
// first, and each is judged against the distinct peaks in its rank.
#include "Finisher.h"

#include <QImage>

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr TemplateSize Side16{16, 16};

QImage grey(int side)
{
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(Qt::gray);
    return image;
}

SearchAnswer peakAt(double x, double y, double correlation)
{
    return {{x, y, 1.5, 0.0}, InvariantFitness::fitnessOf(correlation), FitnessMeasure::Correlation, std::nullopt};
}

struct Judged {
    std::vector<double> distinctPeaks;
    std::size_t rank;
    ContinuousPlacement placement;
};

struct InstancesCase {
    const char *name;
    int instances;
    std::vector<SearchAnswer> peaks;
    // The instances' placements' x, best first, and the ranks they were judged at.
    std::vector<double> xs;
    std::vector<double> distinctPeaks;
};

TEST(Finisher, KeepsTheBestDistinctPeaksAsTheInstancesAndJudgesEachInItsRank)
{
    const InstancesCase cases[] = {
        {"the best for one instance", 1, {peakAt(100, 100, 0.9), peakAt(300, 100, 0.8)}, {100}, {0.9, 0.8}},
        {"one place found twice counts once", 2,
         {peakAt(100, 100, 0.9), peakAt(101, 100, 0.89), peakAt(300, 100, 0.8)},
         {100, 300},
         {0.9, 0.8}},
        {"no more instances than distinct places", 3, {peakAt(100, 100, 0.9), peakAt(100.5, 100, 0.9)}, {100}, {0.9}},
    };
    // Without the matched blur nothing reads the pictures: the peaks are their own finish.
    CorrelationComponents components;
    InvariantFitness unread(grey(8), grey(4));
    for (const InstancesCase &c : cases) {
        Finisher finisher(components, c.instances, Side16, SearchedPoses);
        std::vector<Judged> judged;
        const auto judge = [&](const std::vector<double> &peaks, std::size_t rank, const ContinuousPlacement &p) {
            judged.push_back({peaks, rank, p});
            return Presence{true, 0.75, {}};
        };
        std::int64_t cost = 0;
        const std::vector<SearchAnswer> kept = finisher.instances(unread, c.peaks, {}, judge, cost);
        ASSERT_EQ(kept.size(), c.xs.size()) << c.name;
        ASSERT_EQ(judged.size(), c.xs.size()) << c.name;
        for (std::size_t k = 0; k < kept.size(); ++k) {
            EXPECT_EQ(kept[k].placement.x, c.xs[k]) << c.name;
            EXPECT_EQ(kept[k].presence->confidence, 0.75) << c.name;
            EXPECT_EQ(judged[k].rank, k) << c.name;
            EXPECT_EQ(judged[k].placement, kept[k].placement) << c.name;
            ASSERT_EQ(judged[k].distinctPeaks.size(), c.distinctPeaks.size()) << c.name;
            for (std::size_t d = 0; d < c.distinctPeaks.size(); ++d)
                EXPECT_NEAR(judged[k].distinctPeaks[d], c.distinctPeaks[d], 1e-12) << c.name;
        }
        EXPECT_EQ(cost, 0) << c.name;
    }
}

// Without the matched blur there is nothing to finish early for the early end.
TEST(Finisher, FinishesEarlyOnlyWithTheMatchedBlur)
{
    CorrelationComponents components;
    InvariantFitness unread(grey(8), grey(4));
    Finisher finisher(components, 1, Side16, SearchedPoses);
    std::int64_t cost = 0;
    EXPECT_FALSE(finisher.finishesEarly());
    EXPECT_FALSE(finisher.finishedEarly(unread, peakAt(100, 100, 0.9), cost));
    components.matchBlur = true;
    EXPECT_TRUE(Finisher(components, 1, Side16, SearchedPoses).finishesEarly());
}

} // namespace
