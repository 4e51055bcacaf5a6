// The cost of one fitness evaluation on the stored pictures, next to the
// cheapest sampling of the same points, and of whole generations next to the
// evaluations they contain. Read the figures as ratios within one run.
#include "ImgHolder.h"
#include "PlacementGenome.h"
#include "SimpleGaCore.h"
#include "StoredPictures.h"
#include "mt19937ar.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

// Enough placements that the branch predictor cannot learn one, few enough
// that the floor's precomputed points (16 KiB each) stay in the L2 cache.
constexpr int PlacementCount = 16;
constexpr int EvaluationsPerGeneration = 50;
// A population soon gathers inside the picture, where sampling costs most;
// starting afresh keeps the mix of placements close to that of random ones.
constexpr int GenerationsBeforeRestart = 10;

struct Placement {
    double x;
    double y;
    double angleDeg;
    double scale;
};

// The evaluator holding the stored picture and template, and placements that
// the genotype can reach, mapped from random raw bytes as Evaluate maps them.
class StoredMatch {
public:
    static StoredMatch &instance()
    {
        static StoredMatch match;
        return match;
    }

    StoredMatch(const StoredMatch &) = delete;
    StoredMatch &operator=(const StoredMatch &) = delete;

    std::vector<Placement> placements;
    // For each placement, the W x H picture points that CalcFitness samples.
    std::vector<std::vector<TPointEx>> points;

private:
    StoredMatch()
    {
        ImgHolderStart();
        EvalFitness->SetPicture(StoredPicture());
        EvalFitness->ClearTemplates();
        EvalFitness->AddTemplate(StoredTemplate());
        EvalFitness->PrepareTemplates();
        if (EvalFitness->FPictureWidth == 0 || EvalFitness->TemplateCount() != 1)
            std::abort();

        std::mt19937 bytes(20240611u);
        TGenoTypeMatch genome;
        for (int i = 0; i < PlacementCount; ++i) {
            genome.FRawX = static_cast<int>(bytes() & 0xFF);
            genome.FRawY = static_cast<int>(bytes() & 0xFF);
            genome.FRawScale = static_cast<double>(bytes() & 0xFF);
            genome.FRawAngle = static_cast<double>(bytes() & 0xFF);
            genome.MapToPlacement();
            placements.push_back({double(genome.FPosX), double(genome.FPosY), genome.FAngle, genome.FScale});
        }

        const int w = EvalFitness->FTemplateWidth;
        const int h = EvalFitness->FTemplateHeight;
        for (const Placement &p : placements) {
            EvalFitness->CalcFitness(0, p.x, p.y, p.angleDeg, p.scale);
            std::vector<TPointEx> sampled;
            sampled.reserve(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
            for (int r = 0; r < h; ++r)
                for (int c = 0; c < w; ++c)
                    sampled.push_back(EvalFitness->FOutline.TransformPoint(PointEx(c, r)));
            points.push_back(std::move(sampled));
        }
    }

    ~StoredMatch() { ImgHolderFinish(); }
};

// The least a fitness evaluation must do once its points are known: double
// bilinear sampling with the same edge rules, and the sum of differences.
double floorFitness(const TEvalFitness &eval, const std::vector<TPointEx> &points)
{
    const int pw = eval.FPictureWidth;
    const int ph = eval.FPictureHeight;
    const std::uint8_t *picture = eval.FGrayPicture.constBits();
    const qsizetype stride = eval.FGrayPicture.bytesPerLine();
    const QImage &templ = eval.Templates(0);
    const int w = eval.FTemplateWidth;
    const int h = eval.FTemplateHeight;

    long long sad = 0;
    std::size_t at = 0;
    for (int r = 0; r < h; ++r) {
        const std::uint8_t *templateRow = templ.constScanLine(r);
        for (int c = 0; c < w; ++c, ++at) {
            const double qx = points[at].X;
            const double qy = points[at].Y;
            const int ix = static_cast<int>(qx);
            const int iy = static_cast<int>(qy);
            int value = 0;
            if (ix >= 0 && ix < pw && iy >= 0 && iy < ph) {
                const double fx = qx - ix;
                const double fy = qy - iy;
                const std::uint8_t *row = picture + iy * stride;
                const int right = ix < pw - 1 ? 1 : 0;
                const qsizetype below = iy < ph - 1 ? stride : 0;
                const double top = (1.0 - fx) * row[ix] + fx * row[ix + right];
                const double bottom = (1.0 - fx) * row[ix + below] + fx * row[ix + below + right];
                value = static_cast<int>(std::lrint((1.0 - fy) * top + fy * bottom)) & 0xFF;
            }
            sad += std::abs(value - templateRow[c]);
        }
    }
    return 1.0 - double(sad) / (double(w) * h * 255);
}

// Restores the vector path when a benchmark that forced the scalar one ends.
class ScalarSwitch {
public:
    explicit ScalarSwitch(bool scalar) { EvalFitness->kernel_.setScalarForced(scalar); }
    ~ScalarSwitch() { EvalFitness->kernel_.setScalarForced(false); }
    ScalarSwitch(const ScalarSwitch &) = delete;
    ScalarSwitch &operator=(const ScalarSwitch &) = delete;
};

// The share of sampled pixels that took the exact scalar steps.
double fallbackShare(const FitnessKernel::Counts &counts)
{
    return counts.pixels == 0 ? 0.0 : double(counts.fallbacks) / double(counts.pixels);
}

// Arg 0: the scalar exact path; 1: the vector path (the default).
void BM_CalcFitness(benchmark::State &state)
{
    StoredMatch &match = StoredMatch::instance();
    ScalarSwitch scalar(state.range(0) == 0);
    EvalFitness->kernel_.resetCounts();
    int i = 0;
    for (auto _ : state) {
        const Placement &p = match.placements[static_cast<std::size_t>(i)];
        benchmark::DoNotOptimize(EvalFitness->CalcFitness(0, p.x, p.y, p.angleDeg, p.scale));
        i = (i + 1) % PlacementCount;
    }
    if (state.range(0) == 1)
        state.counters["fallback_share"] = fallbackShare(EvalFitness->kernel_.counts());
}
BENCHMARK(BM_CalcFitness)->ArgName("vector")->Arg(0)->Arg(1);

// The vector path on each instruction set this machine runs, best first.
void calcFitnessOnTarget(benchmark::State &state, std::int64_t target)
{
    StoredMatch &match = StoredMatch::instance();
    FitnessKernel::restrictTargets(target);
    int i = 0;
    for (auto _ : state) {
        const Placement &p = match.placements[static_cast<std::size_t>(i)];
        benchmark::DoNotOptimize(EvalFitness->CalcFitness(0, p.x, p.y, p.angleDeg, p.scale));
        i = (i + 1) % PlacementCount;
    }
    FitnessKernel::restrictTargets(0);
}
const bool onTargetsRegistered = [] {
    for (const std::int64_t target : FitnessKernel::availableTargets())
        benchmark::RegisterBenchmark(("BM_CalcFitnessOn/" + FitnessKernel::targetName(target)).c_str(),
                                     calcFitnessOnTarget, target);
    return true;
}();

void BM_BilinearFloor(benchmark::State &state)
{
    StoredMatch &match = StoredMatch::instance();
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(floorFitness(*EvalFitness, match.points[static_cast<std::size_t>(i)]));
        i = (i + 1) % PlacementCount;
    }
}
BENCHMARK(BM_BilinearFloor);

// A population of `size` run as BM_NextGeneration runs it: the same seed,
// the same restarts.
class GenerationRun {
public:
    explicit GenerationRun(int size)
        : size(size)
    {
        init_by_array(DefaultKey.data(), static_cast<int>(DefaultKey.size()));
        population.Initialize(size, 32);
        population.EvaluateAndFindBest();
    }

    // One generation; after every GenerationsBeforeRestart of them `untimed`
    // is handed the step that starts a fresh population, to run as it likes.
    template <class Untimed>
    void next(Untimed &&untimed)
    {
        population.NextGeneration(ckUniform, true, 0.8, 0.01);
        if (++generation % GenerationsBeforeRestart == 0)
            untimed([this] {
                population.Initialize(size, 32);
                population.EvaluateAndFindBest();
            });
    }

    const TGenoTypeMatch &item(int i) const { return static_cast<const TGenoTypeMatch &>(population.Items(i)); }

private:
    int size;
    int generation = 0;
    TPopulation population{createGenoType<TGenoTypeMatch>};
};

void BM_FiftyEvaluations(benchmark::State &state)
{
    // The placements that the generations of BM_NextGeneration/50 evaluate,
    // so that the two differ only by the work around the evaluations.
    StoredMatch::instance();
    constexpr int Generations = 10 * GenerationsBeforeRestart;
    std::vector<Placement> evaluated;
    GenerationRun run(EvaluationsPerGeneration);
    auto record = [&] {
        for (int i = 0; i < EvaluationsPerGeneration; ++i) {
            const TGenoTypeMatch &genome = run.item(i);
            evaluated.push_back({double(genome.FPosX), double(genome.FPosY), genome.FAngle, genome.FScale});
        }
    };
    for (int g = 0; g < Generations; ++g) {
        bool restarted = false;
        run.next([&](auto restart) {
            record();
            restarted = true;
            restart();
        });
        if (!restarted)
            record();
    }

    std::size_t at = 0;
    for (auto _ : state) {
        for (int k = 0; k < EvaluationsPerGeneration; ++k, ++at) {
            const Placement &p = evaluated[at % evaluated.size()];
            benchmark::DoNotOptimize(EvalFitness->CalcFitness(0, p.x, p.y, p.angleDeg, p.scale));
        }
    }
}
BENCHMARK(BM_FiftyEvaluations)->Unit(benchmark::kMicrosecond);

void BM_NextGeneration(benchmark::State &state)
{
    StoredMatch::instance();
    GenerationRun run(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        run.next([&state](auto restart) {
            state.PauseTiming();
            restart();
            state.ResumeTiming();
        });
    }
}
BENCHMARK(BM_NextGeneration)->Arg(50)->Arg(200)->Unit(benchmark::kMicrosecond);

// The share of pixels that fall back to the exact steps over many random
// reachable placements; the time is of no interest.
void BM_FallbackShareReachable(benchmark::State &state)
{
    StoredMatch::instance();
    constexpr int Placements = 20000;
    std::mt19937 bytes(20240612u);
    TGenoTypeMatch genome;
    EvalFitness->kernel_.resetCounts();
    for (auto _ : state) {
        for (int i = 0; i < Placements; ++i) {
            genome.FRawX = static_cast<int>(bytes() & 0xFF);
            genome.FRawY = static_cast<int>(bytes() & 0xFF);
            genome.FRawScale = static_cast<double>(bytes() & 0xFF);
            genome.FRawAngle = static_cast<double>(bytes() & 0xFF);
            genome.MapToPlacement();
            benchmark::DoNotOptimize(
                EvalFitness->CalcFitness(0, genome.FPosX, genome.FPosY, genome.FAngle, genome.FScale));
        }
    }
    state.counters["fallback_share"] = fallbackShare(EvalFitness->kernel_.counts());
}
BENCHMARK(BM_FallbackShareReachable)->Iterations(1)->Unit(benchmark::kMillisecond);

// A default run, as gamatch-cli makes it: the stored pictures, population
// 50, at most 300 generations or until the goal, seed 18. Arg 0 forces the
// scalar path ("before"), 1 takes the vector path. Both give the same
// population; the counters say so, and give the fallback share over the
// run and on the converged population at its end.
void BM_DefaultRun(benchmark::State &state)
{
    StoredMatch::instance();
    const bool vector = state.range(0) == 1;
    ScalarSwitch scalar(!vector);
    constexpr int PopulationSize = 50;
    constexpr int Generations = 300;
    int generationsRun = 0;
    double elite = 0.0;
    FitnessKernel::Counts runCounts;
    for (auto _ : state) {
        EvalFitness->kernel_.resetCounts();
        ReseedWithClockKey(18, 0);
        TPopulation population{createGenoType<TGenoTypeMatch>};
        population.Initialize(PopulationSize, 32);
        population.EvaluateAndFindBest();
        generationsRun = 0;
        do {
            population.NextGeneration(ckUniform, true, 0.8, 0.01);
            ++generationsRun;
        } while (population.Elite().Fitness() < StopFitness && generationsRun < Generations);
        elite = population.Elite().Fitness();
        runCounts = EvalFitness->kernel_.counts();

        state.PauseTiming();
        EvalFitness->kernel_.resetCounts();
        for (int i = 0; i < PopulationSize; ++i) {
            const auto &genome = static_cast<const TGenoTypeMatch &>(population.Items(i));
            EvalFitness->CalcFitness(0, genome.FPosX, genome.FPosY, genome.FAngle, genome.FScale);
        }
        state.ResumeTiming();
    }
    state.counters["generations"] = generationsRun;
    state.counters["elite_fitness"] = elite;
    if (vector) {
        state.counters["fallback_share_run"] = fallbackShare(runCounts);
        state.counters["fallback_share_converged"] = fallbackShare(EvalFitness->kernel_.counts());
    }
}
BENCHMARK(BM_DefaultRun)->ArgName("vector")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
