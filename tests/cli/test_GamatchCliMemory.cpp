// A robust batch within a ceiling on its address space: with room for
// fewer jobs it runs fewer, said once; with room for none it ends with one
// line and exit 1, leaving no journal that holds no run.
#include "CliProcess.h"
#include "TextFiles.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <random>
#include <string>

namespace {

class GamatchCliMemoryTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        scratch = makeScratchFolder();
        std::minstd_rand pixels(47);
        std::ofstream picture(path("noise.pgm"), std::ios::binary);
        picture << "P5\n" << Side << " " << Side << "\n255\n";
        for (long long i = 0; i < static_cast<long long>(Side) * Side; ++i)
            picture.put(static_cast<char>(pixels() % 256));
        std::ofstream templ(path("template.pgm"), std::ios::binary);
        templ << "P5\n48 48\n255\n";
        for (int i = 0; i < 48 * 48; ++i)
            templ.put(static_cast<char>(pixels() % 256));
    }
    static void TearDownTestSuite() { removeScratchFolder(scratch); }
    static std::string path(const std::string &name) { return scratch + "/" + name; }
    static bool exists(const std::string &name)
    {
        struct stat status {};
        return stat(path(name).c_str(), &status) == 0;
    }

    // The least address space a one-generation exact run on the picture
    // needs, found by halving: the program's own libraries and the picture.
    static long long leastAddressSpace()
    {
        long long low = 16LL << 20;
        long long high = 8LL << 30;
        while (high - low > (4LL << 20)) {
            CliSetup setup;
            setup.addressSpaceBytes = (low + high) / 2;
            const CliOutcome outcome = runCli(
                {"--picture", path("noise.pgm"), "--template", path("template.pgm"), "--generations", "1", "--seed", "1"},
                scratch, setup);
            (outcome.exitCode == 0 ? high : low) = (low + high) / 2;
        }
        return high;
    }

    static constexpr int Side = 2048;
    static inline std::string scratch;
};

std::vector<std::string> robustBatch(const std::string &results)
{
    return {"--robust", "--generations", "1", "--seeds", "1-4", "--jobs", "4", "--results", results, "--quiet"};
}

TEST_F(GamatchCliMemoryTest, OutOfMemoryInTheRunsEndsWithOneLineAndLeavesNoEmptyJournal)
{
#if defined(GAMATCH_ADDRESS_SANITIZER)
    GTEST_SKIP() << "the sanitizer maps terabytes of shadow memory";
#else
    CliSetup setup;
    // Room to start and read, none for a robust run's copies of the picture.
    setup.addressSpaceBytes = leastAddressSpace() + (24LL << 20);
    std::vector<std::string> arguments = robustBatch(path("none.csv"));
    arguments.insert(arguments.begin(), {"--picture", path("noise.pgm"), "--template", path("template.pgm")});
    const CliOutcome outcome = runCli(arguments, scratch, setup);
    EXPECT_EQ(outcome.exitCode, 1);
    const std::vector<std::string> said = lines(outcome.err);
    ASSERT_FALSE(said.empty());
    EXPECT_EQ(said.back(), "gamatch-cli: out of memory") << outcome.err;
    EXPECT_LE(said.size(), 2u) << outcome.err; // and at most the note of the jobs lowered
    EXPECT_FALSE(exists("none.csv.partial"));
    EXPECT_FALSE(exists("none.csv"));
#endif
}

TEST_F(GamatchCliMemoryTest, RoomForFewerJobsRunsFewerAndSaysSoOnce)
{
#if defined(GAMATCH_ADDRESS_SANITIZER)
    GTEST_SKIP() << "the sanitizer maps terabytes of shadow memory";
#else
    CliSetup setup;
    // About twice what one robust job on the picture is said to need.
    setup.addressSpaceBytes = leastAddressSpace() + 2 * 25LL * Side * Side + (400LL << 20);
    std::vector<std::string> arguments = robustBatch(path("fewer.csv"));
    arguments.insert(arguments.begin(), {"--picture", path("noise.pgm"), "--template", path("template.pgm")});
    const CliOutcome outcome = runCli(arguments, scratch, setup);
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
    const std::vector<std::string> said = lines(outcome.err);
    ASSERT_EQ(said.size(), 1u) << outcome.err;
    EXPECT_EQ(said[0].rfind("gamatch-cli: running ", 0), 0u) << said[0];
    EXPECT_NE(said[0].find(", not 4: the memory free holds no more"), std::string::npos) << said[0];
    EXPECT_EQ(lines(readFile(path("fewer.csv"))).size(), 5u); // the header and four runs
#endif
}

} // namespace
