// A generation of the search engine next to the evaluations it contains, so
// that the cost of the engine around them shows. Read the two as a ratio
// within one run.
#include "SearchEngine.h"
#include "StoredPictures.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr int PopulationSize = 50;
// A population soon gathers inside the picture, where sampling costs most;
// starting afresh keeps the mix of placements close to that of random ones.
constexpr int GenerationsBeforeRestart = 10;
constexpr std::uint32_t Seed = 2024;

struct Placement {
    double x;
    double y;
    double angleDeg;
    double scale;
};

void startStoredSearch(SearchEngine &search)
{
    search.setPictures(StoredPicture(), StoredTemplate());
    search.seed(Seed);
    search.start(PopulationSize);
}

void BM_EngineGeneration(benchmark::State &state)
{
    SearchEngine search;
    startStoredSearch(search);
    int generation = 0;
    for (auto _ : state) {
        search.step(0.8, 0.01);
        if (++generation % GenerationsBeforeRestart == 0) {
            state.PauseTiming();
            search.start(PopulationSize);
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_EngineGeneration)->Unit(benchmark::kMicrosecond);

void BM_EvaluationsOfAGeneration(benchmark::State &state)
{
    // The placements that the generations above evaluate, in the same order
    // and restarts, so the two differ only by the work around the evaluations.
    SearchEngine search;
    startStoredSearch(search);
    std::vector<Placement> evaluated;
    for (int generation = 1; generation <= 20 * GenerationsBeforeRestart; ++generation) {
        search.step(0.8, 0.01);
        for (int i = 0; i < PopulationSize; ++i) {
            const auto &genome = static_cast<const TGenoTypeMatch &>(search.population().Items(i));
            evaluated.push_back({double(genome.FPosX), double(genome.FPosY), genome.FAngle, genome.FScale});
        }
        if (generation % GenerationsBeforeRestart == 0)
            search.start(PopulationSize);
    }

    TEvalFitness evaluator;
    evaluator.SetPicture(StoredPicture());
    evaluator.AddTemplate(StoredTemplate());
    std::size_t at = 0;
    for (auto _ : state) {
        for (int k = 0; k < PopulationSize; ++k, at = (at + 1) % evaluated.size()) {
            const Placement &p = evaluated[at];
            benchmark::DoNotOptimize(evaluator.CalcFitness(0, p.x, p.y, p.angleDeg, p.scale));
        }
    }
}
BENCHMARK(BM_EvaluationsOfAGeneration)->Unit(benchmark::kMicrosecond);

// One whole run on a photograph of the benchmark set (the rocket, 1024 x 400,
// its template 20 levels brighter), by the exact search and by the robust
// one; the OpenCV grid's time on the same case comes from
// tools/run_benchmark.py, which runs it beside both.
void runOnPhotograph(benchmark::State &state, bool robust)
{
    const QImage picture(QStringLiteral(GAMATCH_BENCHMARK_DIR "/pictures/rocket.png"));
    const QImage templ(QStringLiteral(GAMATCH_BENCHMARK_DIR "/templates/rocket_bright.png"));
    const SearchConfiguration configuration =
        robust ? RobustSearch(picture.width(), picture.height()) : ExactSearch;
    const SearchSettings &settings = configuration.run;
    class Quiet : public SearchObserver {
        bool afterGeneration(int, bool, const TPopulation &) override { return true; }
    } quiet;
    std::uint32_t seed = 0;
    for (auto _ : state) {
        SearchEngine search;
        search.setPictures(picture, templ);
        search.configure(configuration);
        search.seed(++seed);
        search.start(settings.populationSize);
        benchmark::DoNotOptimize(search.run(settings, quiet));
    }
}

void BM_DefaultRunOnAPhotograph(benchmark::State &state)
{
    runOnPhotograph(state, false);
}
BENCHMARK(BM_DefaultRunOnAPhotograph)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_RobustRunOnAPhotograph(benchmark::State &state)
{
    runOnPhotograph(state, true);
}
BENCHMARK(BM_RobustRunOnAPhotograph)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace
