// The cost of the screen of ring profiles that a search over a wide range
// of angles starts with, on a benchmark photograph (1024 x 400, a 32-pixel
// template): the scales from 1 up on the level the search scores them on
// (shrunk by 2), and the scales below 1 at full resolution; beside it, a
// population's worth of correlations on the same level. Read the figures as
// ratios within one run.
#include "CorrelationPyramid.h"
#include "RingProfileScreen.h"

#include <QImage>
#include <QString>

#include <benchmark/benchmark.h>

#include <random>

namespace {

constexpr PoseRange LargeScales{1.0, 3.0, -180.0, 180.0};
constexpr PoseRange SmallScales{0.5, 1.0, -180.0, 180.0};
// About what one population of a robust search scores before it stalls.
constexpr int PopulationCorrelations = 2000;

CorrelationPyramid rocketPyramid()
{
    const QImage picture(QStringLiteral(GAMATCH_BENCHMARK_DIR "/pictures/rocket.png"));
    const QImage templ(QStringLiteral(GAMATCH_BENCHMARK_DIR "/templates/rocket_clean.png"));
    return CorrelationPyramid(picture, templ, 2, true, SmallScales.scaleMin);
}

// Argument: the level, 1 for the large scales, 0 for the small ones.
void BM_RingScreen(benchmark::State &state)
{
    CorrelationPyramid pyramid = rocketPyramid();
    const int level = static_cast<int>(state.range(0));
    const PoseRange &poses = level == 1 ? LargeScales : SmallScales;
    for (auto _ : state)
        benchmark::DoNotOptimize(ScreenByRingProfiles(pyramid, level, poses, 32));
}
BENCHMARK(BM_RingScreen)->ArgName("level")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_PopulationOfCorrelations(benchmark::State &state)
{
    CorrelationPyramid pyramid = rocketPyramid();
    std::mt19937 random(5);
    std::uniform_real_distribution<double> x(0.0, 990.0), y(0.0, 370.0), scale(1.0, 3.0), angle(-180.0, 180.0);
    for (auto _ : state)
        for (int i = 0; i < PopulationCorrelations; ++i)
            benchmark::DoNotOptimize(pyramid.correlation(1, {x(random), y(random), scale(random), angle(random)}));
}
BENCHMARK(BM_PopulationOfCorrelations)->Unit(benchmark::kMillisecond);

} // namespace
