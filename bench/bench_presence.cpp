// What judging presence adds to a robust run: the chance background (the
// correlation at evenly spread placements and the template's information,
// measured once per pictures), the judgement of the distinct peaks, and a
// whole robust run with one and with four instances. Read the figures as
// ratios within one run: the background against the run, four instances
// against one.
#include "ChanceCorrelation.h"
#include "CorrelationPyramid.h"
#include "Footprint.h"
#include "Presence.h"
#include "SearchEngine.h"

#include <QImage>
#include <QString>

#include <benchmark/benchmark.h>

#include <vector>

namespace {

QImage picture()
{
    return QImage(QStringLiteral(GAMATCH_BENCHMARK_DIR "/pictures/rocket.png"));
}

QImage templ()
{
    return QImage(QStringLiteral(GAMATCH_BENCHMARK_DIR "/templates/rocket_bright.png"));
}

// At full resolution with the corner tolerance, as the robust search judges.
void BM_ChanceBackground(benchmark::State &state)
{
    CorrelationPyramid pyramid(picture(), templ(), 1, true);
    for (auto _ : state)
        benchmark::DoNotOptimize(MeasureChanceBackground(pyramid.fitnessAt(0)));
}
BENCHMARK(BM_ChanceBackground)->Unit(benchmark::kMillisecond);

// Twelve peaks, the robust preset's candidates: suppression and the judgement of each.
void BM_JudgePeaks(benchmark::State &state)
{
    CorrelationPyramid pyramid(picture(), templ(), 1, true);
    const ChanceBackground background = MeasureChanceBackground(pyramid.fitnessAt(0));
    std::vector<ContinuousPlacement> peaks;
    std::vector<double> correlations;
    for (int i = 0; i < 12; ++i) {
        peaks.push_back({40.0 * i, 5.0 * i, 1.0 + 0.05 * i, -6.0 + i});
        correlations.push_back(0.99 - 0.02 * i);
    }
    for (auto _ : state) {
        const DistinctPlacements distinct = SuppressOverlapping(peaks, 4, 32, 32);
        for (std::size_t rank = 0; rank < distinct.instances.size(); ++rank)
            benchmark::DoNotOptimize(
                JudgePresence(EvidenceFor(correlations, rank, 0.5, background), background));
    }
}
BENCHMARK(BM_JudgePeaks)->Unit(benchmark::kMicrosecond);

// A whole robust run of seed 1, with state.range(0) instances.
void BM_RobustRun(benchmark::State &state)
{
    const QImage p = picture();
    SearchRequest request;
    request.robust = true;
    request.instances = static_cast<int>(state.range(0));
    // As the command line resolves it: more than one instance doubles the restarts.
    const SearchConfiguration configuration = resolveSearch(request, p.width(), p.height()).configuration;
    SearchEngine search;
    search.setPictures(p, templ());
    search.configure(configuration);
    struct Quiet : SearchObserver {
        bool afterGeneration(int, bool, const TPopulation &) override { return true; }
    } quiet;
    for (auto _ : state) {
        search.reseedAsNew(1);
        search.start(configuration.run.populationSize);
        search.run(configuration.run, quiet);
        benchmark::DoNotOptimize(search.instances());
    }
}
BENCHMARK(BM_RobustRun)->ArgName("instances")->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

} // namespace
