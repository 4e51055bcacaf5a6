// The cost of the pose-grid screen against the picture's area and the pose
// volume: a benchmark photograph (1000 x 800, a 48-pixel template) enlarged
// to 1, 4 and 16 times its area, searched over 30, 120 and 360 degrees at
// scales 1 to 2. The counters give the poses scored and the cost per pose
// and megapixel, which stays about the same if the cost is linear in both.
// Read the figures as ratios within one run.
#include "PoseGridScreen.h"
#include "RobustTuning.h"

#include <QImage>
#include <QString>

#include <benchmark/benchmark.h>

namespace {

// Arguments: the picture's enlargement (1, 2 or 4 a side) and the angle span in degrees.
void BM_PoseGridScreen(benchmark::State &state)
{
    const QImage photograph(QStringLiteral(GAMATCH_BENCHMARK_DIR "/pictures/hubble.png"));
    const QImage templ(QStringLiteral(GAMATCH_BENCHMARK_DIR "/templates/hubble_clean.png"));
    const int enlargement = static_cast<int>(state.range(0));
    const QImage picture = photograph.scaled(photograph.size() * enlargement, Qt::IgnoreAspectRatio,
                                             Qt::SmoothTransformation);
    const InvariantFitness fitness(picture, templ);
    const double span = static_cast<double>(state.range(1));
    const PoseRange poses{1.0, 2.0, -span / 2.0, span / 2.0};
    PoseGridResult result;
    for (auto _ : state)
        benchmark::DoNotOptimize(result = ScreenPoseGrid(fitness, poses, RobustPoseGrid));
    const double megapixels = picture.width() * static_cast<double>(picture.height()) / 1e6;
    state.counters["poses"] = static_cast<double>(result.poses);
    state.counters["per_pose_and_megapixel"] = benchmark::Counter(
        static_cast<double>(result.poses) * megapixels, benchmark::Counter::kIsIterationInvariantRate
                                                          | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PoseGridScreen)
    ->ArgNames({"enlargement", "angles"})
    ->ArgsProduct({{1, 2, 4}, {30, 120, 360}})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();

} // namespace
