// The long check of the vector fitness path: compares it bit for bit with
// the scalar exact path on many random placements (10^7 by default) of every
// kind the tests use, on the best dispatch target, and every eighth
// placement on every target. Prints the comparisons made, the share of
// pixels that fell back, and the first differences; exits 1 on any.
//
//   check_fitness_kernel [placements] [seed]
#include "FitnessKernel.h"
#include "ImgHolder.h"
#include "ScalarComparison.h"
#include "StoredPictures.h"


#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

// Works through a fixed table of scenarios, each of which sets up a picture and a template in the
// one shared evaluator and then draws its part of the placements. Each placement goes to the
// comparer with a list of targets, and the scenario's differences and pixel counts are added to
// the totals. One generator supplies the noise images and the placements, so changing the total
// also changes what later scenarios draw, even with the same seed.
enum class Kind { Reachable, Continuous };

struct Scenario {
    const char *name;
    bool storedPicture;
    // 0 x 0 takes the stored template.
    int templateWidth;
    int templateHeight;
    Kind kind;
    // Parts of the total, out of 100.
    int share;
};

// The shares add up to 100 (15 + 15 + 5 + 30 + 20 + 6 + 8 + 1); a new row has to take its share
// from the others, or more placements run than were asked for.
const Scenario scenarios[] = {
    {"stored, reachable", true, 0, 0, Kind::Reachable, 15},
    {"stored, continuous", true, 0, 0, Kind::Continuous, 15},
    {"noise, stored template, reachable", false, 0, 0, Kind::Reachable, 5},
    {"noise, 1 x 1", false, 1, 1, Kind::Continuous, 30},
    {"noise, 7 x 5", false, 7, 5, Kind::Continuous, 20},
    {"noise, 3 x 41", false, 3, 41, Kind::Continuous, 6},
    {"noise, 18 x 6", false, 18, 6, Kind::Continuous, 8},
    {"noise, 131 x 67 (larger than the picture)", false, 131, 67, Kind::Continuous, 1},
};

} // namespace

int main(int argc, char **argv)
{
    // Text that is not a number reads as 0 and so ends in the usage error below.
    const long long total = argc > 1 ? std::atoll(argv[1]) : 10000000LL;
    const unsigned long long seed = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 20240613ULL;
    if (total <= 0) {
        std::fprintf(stderr, "check_fitness_kernel: the number of placements must be positive\n");
        return 2;
    }

    ImgHolderStart();
    TEvalFitness &eval = *EvalFitness;
    const std::vector<std::int64_t> all = FitnessKernel::availableTargets();
    // Takes the first entry as the best target, so the list must be ordered that way and not be
    // empty.
    const std::vector<std::int64_t> best{all.front()};
    std::printf("targets:");
    for (const std::int64_t target : all)
        std::printf(" %s", FitnessKernel::targetName(target).c_str());
    std::printf("\n");

    std::mt19937_64 rng(seed);
    ScalarComparison::Comparer comparer(eval);
    long long placements = 0;
    long long comparisons = 0;
    long long differences = 0;
    std::uint64_t pixels = 0;
    std::uint64_t fallbacks = 0;
    const auto start = std::chrono::steady_clock::now();
    for (const Scenario &s : scenarios) {
        eval.SetPicture(s.storedPicture ? StoredPicture() : ScalarComparison::noiseImage(rng, 97, 61));
        eval.ClearTemplates();
        // Only the width is tested for 0; the actual size is read back from the evaluator
        // afterwards.
        eval.AddTemplate(s.templateWidth == 0 ? StoredTemplate()
                                              : ScalarComparison::noiseImage(rng, s.templateWidth, s.templateHeight));
        const int w = eval.FTemplateWidth;
        const int h = eval.FTemplateHeight;
        // Rounds down: with a total of 10, a share of 15 gives 1 placement and a share of 5 gives
        // none.
        const long long count = total * s.share / 100;
        // Cleared for each scenario, because the counts read after the loop are added to the
        // totals.
        eval.kernel_.resetCounts();
        long long scenarioDifferences = 0;
        std::string difference;
        for (long long i = 0; i < count; ++i) {
            const ScalarComparison::Placement p = s.kind == Kind::Reachable
                ? ScalarComparison::reachablePlacement(rng)
                : ScalarComparison::continuousPlacement(rng, eval.FPictureWidth, eval.FPictureHeight, w, h);
            // Of 100 placements, 13 (0, 8, ... 96) run on every target and 87 on the best alone.
            const std::vector<std::int64_t> &targets = i % 8 == 0 ? all : best;
            if (!comparer.matches(p, targets, difference)) {
                if (++scenarioDifferences <= 5)
                    std::printf("  DIFFERENCE %s\n", difference.c_str());
            }
            FitnessKernel::restrictTargets(0);
            comparisons += static_cast<long long>(targets.size());
        }
        placements += count;
        differences += scenarioDifferences;
        const FitnessKernel::Counts counts = eval.kernel_.counts();
        pixels += counts.pixels;
        fallbacks += counts.fallbacks;
        // A scenario without vector pixels, such as one with no placements, shows a share of 0
        // instead of dividing by zero.
        std::printf("%-44s %10lld placements, %lld differences, fallback share %.3g\n", s.name, count,
                    scenarioDifferences, counts.pixels ? double(counts.fallbacks) / double(counts.pixels) : 0.0);
        std::fflush(stdout);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%lld placements, %lld comparisons with the scalar path, %lld differences; "
                "fallback share %.3g of %llu vector pixels; %.0f s\n",
                placements, comparisons, differences, pixels ? double(fallbacks) / double(pixels) : 0.0,
                static_cast<unsigned long long>(pixels), seconds);
    ImgHolderFinish();
    return differences == 0 ? 0 : 1;
}
