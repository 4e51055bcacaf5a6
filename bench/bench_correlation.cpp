// The cost of one correlation of the photographs' search on a benchmark
// photograph, on the shrunk level the search scores on and at full
// resolution, with and without the tolerance of an occluded corner, at
// placements that land wholly inside and partly outside; the scalar sums and
// the vector kernel's side by side on the same placements. Read the figures
// as ratios within one run.
#include "CorrelationPyramid.h"
#include "InvariantFitness.h"

#include <QImage>
#include <QString>

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

constexpr int PlacementCount = 256;

// Placements of a 32-pixel template over the picture, some over its edges
// (the picture is 1024 x 400).
std::vector<ContinuousPlacement> placementsOver(int width, int height)
{
    std::mt19937 random(3);
    std::uniform_real_distribution<double> x(-20.0, width - 12.0), y(-20.0, height - 12.0);
    std::uniform_real_distribution<double> scale(1.0, 2.0), angle(-15.0, 15.0);
    std::vector<ContinuousPlacement> placements;
    for (int i = 0; i < PlacementCount; ++i)
        placements.push_back({x(random), y(random), scale(random), angle(random)});
    return placements;
}

// Arguments: the level (0 full resolution, 1 the search's, shrunk by 2),
// whether a corner may be occluded, and whether the sums go in vector lanes.
void BM_Correlation(benchmark::State &state)
{
    const QImage picture(QStringLiteral(GAMATCH_BENCHMARK_DIR "/pictures/rocket.png"));
    const QImage templ(QStringLiteral(GAMATCH_BENCHMARK_DIR "/templates/rocket_bright.png"));
    const int level = static_cast<int>(state.range(0));
    CorrelationPyramid pyramid(picture, templ, 1 << level, state.range(1) != 0);
    pyramid.fitnessAt(level).setScalarForced(state.range(2) == 0);
    const std::vector<ContinuousPlacement> placements = placementsOver(picture.width(), picture.height());
    for (auto _ : state)
        for (const ContinuousPlacement &p : placements)
            benchmark::DoNotOptimize(pyramid.correlation(level, p));
    state.SetItemsProcessed(state.iterations() * PlacementCount);
}
BENCHMARK(BM_Correlation)
    ->ArgNames({"level", "corner_tolerant", "vector"})
    ->ArgsProduct({{0, 1}, {0, 1}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

} // namespace
