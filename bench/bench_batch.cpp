// Batch throughput: seeded runs per second on the stored pictures with one
// thread and with two, side by side in one run, so their ratio is read on
// one machine under one load. Every run makes the same number of
// generations (the stop fitness is out of reach), so the work per run is
// the same whatever the seed.
#include "BatchRunner.h"
#include "StoredPictures.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int RunsPerBatch = 16;
constexpr int GenerationsPerRun = 100;

void BatchThroughput(benchmark::State &state)
{
    const int jobs = static_cast<int>(state.range(0));
    RunConditions conditions;
    conditions.request.generations = GenerationsPerRun;
    conditions.request.stopFitness = 1.0;
    std::vector<std::uint32_t> seeds;
    for (std::uint32_t seed = 1; seed <= RunsPerBatch; ++seed)
        seeds.push_back(seed);
    const std::vector<PlannedRun> plan = planBatch({50}, {0.8}, {0.01}, seeds);
    BatchRunner runner(StoredPicture(), StoredTemplate(), conditions, jobs);
    std::int64_t runs = 0;
    for (auto _ : state) {
        const std::vector<RunRecord> records = runner.run(plan);
        benchmark::DoNotOptimize(records.data());
        runs += static_cast<std::int64_t>(records.size());
    }
    state.counters["runs_per_s"] = benchmark::Counter(static_cast<double>(runs), benchmark::Counter::kIsRate);
}

// Wall-clock time: the point of more threads is less of it.
BENCHMARK(BatchThroughput)->ArgName("jobs")->Arg(1)->Arg(2)->UseRealTime()->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

} // namespace
