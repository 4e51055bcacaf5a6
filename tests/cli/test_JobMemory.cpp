// The jobs a batch keeps within the memory: every bound known counts, an
// unknown one none, and a batch always keeps one job.
#include "JobMemory.h"

#include <gtest/gtest.h>

namespace {

constexpr long long MB = 1LL << 20;

struct JobsCase {
    const char *name;
    int asked;
    JobMemoryCost cost;
    MemoryRoom room;
    int kept;
};

TEST(JobMemoryTest, JobsAreLoweredToWhatEveryKnownBoundHolds)
{
    const JobsCase cases[] = {
        {"NothingBounds", 64, {400 * MB, 100 * MB}, {-1, -1}, 64},
        {"SharedJobsCostNothing", 64, {400 * MB, 0}, {10 * MB, 10 * MB}, 64},
        {"RoomForTheFirstAndThree", 8, {400 * MB, 100 * MB}, {700 * MB, -1}, 4},
        {"JustShortOfTheFourth", 8, {400 * MB, 100 * MB}, {699 * MB, -1}, 3},
        {"NeverMoreThanAsked", 2, {400 * MB, 100 * MB}, {100000 * MB, -1}, 2},
        {"NoRoomStillOne", 8, {400 * MB, 100 * MB}, {10 * MB, -1}, 1},
        {"AddressSpaceCountsThreads", 8, {400 * MB, 100 * MB}, {-1, 400 * MB + 136 * MB + 2 * 236 * MB}, 3},
        {"TheLesserBoundWins", 8, {400 * MB, 100 * MB}, {700 * MB, 400 * MB + 136 * MB + 236 * MB}, 2},
        {"OneAskedIsOne", 1, {400 * MB, 100 * MB}, {0, 0}, 1},
    };
    for (const JobsCase &c : cases)
        EXPECT_EQ(jobsWithinMemory(c.asked, c.cost, c.room), c.kept) << c.name;
}

TEST(JobMemoryTest, OnlyTheMatchedBlurCostsMemoryPerJob)
{
    const long long pixels = 48'000'000;
    EXPECT_EQ(jobMemoryCost(false, pixels).eachFurtherJob, 0);
    const JobMemoryCost robust = jobMemoryCost(true, pixels);
    EXPECT_EQ(robust.eachFurtherJob, MatchedBlurJobBytesPerPixel * pixels);
    // The decoded picture is in memory before the jobs are counted.
    EXPECT_EQ(robust.firstJob, (RobustRunBytesPerPixel - 4) * pixels);
}

TEST(JobMemoryTest, TheNoteSaysOnceWhatWasKeptAndWhy)
{
    const JobMemoryCost cost = jobMemoryCost(true, 48'000'000);
    EXPECT_EQ(jobsLoweredNote(8, 8, cost, 48'000'000), "");
    EXPECT_EQ(jobsLoweredNote(8, 1, cost, 48'000'000),
              "running 1 job, not 8: the memory free holds no more (each job beyond the first needs about 412 MB "
              "for this picture of 48 megapixels)");
}

} // namespace
