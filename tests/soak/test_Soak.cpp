// A long search on the stored pictures: the number of live genotypes stays
// P + 1 after every generation and the heap stops growing once the run has
// settled.
#include "ImgHolder.h"
#include "LiveHeap.h"
#include "PlacementGenome.h"
#include "SimpleGaCore.h"
#include "StoredPictures.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace {

// Under AddressSanitizer every generation takes seven times as long; its
// checks see every kind of generation within the first thousands, while the
// full length runs in the optimised build.
#if defined(GAMATCH_ADDRESS_SANITIZER)
constexpr int SoakGenerations = 2000;
#else
constexpr int SoakGenerations = 20000;
#endif
constexpr int SoakPopulation = 200;
constexpr int SettlingGenerations = 100;

long peakResidentKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

class CountedMatch : public TGenoTypeMatch {
public:
    explicit CountedMatch(GaContext &context = DefaultGa)
        : TGenoTypeMatch(context)
    {
        ++live;
    }
    ~CountedMatch() override { --live; }
    static inline int live = 0;
};

} // namespace

TEST(Soak, LongRunKeepsGenotypeCountAndHeapSteady)
{
    ImgHolderStart();
    EvalFitness->SetPicture(StoredPicture());
    EvalFitness->AddTemplate(StoredTemplate());
    ReseedWithClockKey(20000, 0);
    {
        TPopulation population(createGenoType<CountedMatch>);
        population.Initialize(SoakPopulation, 32);
        population.EvaluateAndFindBest();
        ASSERT_EQ(CountedMatch::live, SoakPopulation + 1);

        std::size_t settledHeap = 0;
        std::size_t largestHeap = 0;
        int wrongCounts = 0;
        for (int generation = 1; generation <= SoakGenerations; ++generation) {
            // Never stopping at the goal keeps every generation's churn of
            // copies and frees in the measurement.
            population.NextGeneration(ckUniform, true, 0.8, 0.01);
            if (CountedMatch::live != SoakPopulation + 1)
                ++wrongCounts;
            if (generation == SettlingGenerations)
                settledHeap = liveHeapBytes();
            else if (generation > SettlingGenerations)
                largestHeap = std::max(largestHeap, liveHeapBytes());
        }
        EXPECT_EQ(wrongCounts, 0);
        // The only allocations of a generation are copies matched by frees,
        // so the live heap may move by a few genotypes, never grow steadily.
        const std::size_t slack = 64 * 1024;
        EXPECT_LE(largestHeap, settledHeap + slack);
        std::printf("soak: %d generations of %d, live heap after %d generations %zu bytes, largest later %zu bytes, "
                    "peak resident %ld KiB\n",
                    SoakGenerations, SoakPopulation, SettlingGenerations, settledHeap, largestHeap,
                    peakResidentKilobytes());
    }
    EXPECT_EQ(CountedMatch::live, 0);
    ImgHolderFinish();
}
