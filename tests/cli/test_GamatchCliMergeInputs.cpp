// gamatch-cli merge on inputs that are no results files: endless devices,
// folders, and files too large for the memory it may use. Each ends with
// exit 1 and one line, within bounded time and memory.
#include "CliProcess.h"
#include "TextFiles.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

class GamatchCliMergeInputsTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        scratch = makeScratchFolder();
        const CliOutcome batch = runCli({"--seeds", "1-2", "--generations", "2", "--quiet", "--results",
                                         path("two.csv")},
                                        scratch);
        ASSERT_EQ(batch.exitCode, 0) << batch.err;
    }
    static void TearDownTestSuite() { removeScratchFolder(scratch); }
    static std::string path(const std::string &name) { return scratch + "/" + name; }

    static inline std::string scratch;
};

struct RefusedMergeCase {
    const char *name;
    std::string input; // "SCRATCH/" stands for the scratch folder
    std::string message; // after "gamatch-cli: merge: 'INPUT': "
};

void PrintTo(const RefusedMergeCase &c, std::ostream *out)
{
    *out << c.name;
}

class GamatchCliRefusedMergeTest : public GamatchCliMergeInputsTest,
                                   public testing::WithParamInterface<RefusedMergeCase> {};

TEST_P(GamatchCliRefusedMergeTest, OneLineAndExitOneWithinBoundedTimeAndMemory)
{
    const RefusedMergeCase &c = GetParam();
    std::string input = c.input;
    if (input.rfind("SCRATCH/", 0) == 0)
        input = scratch + input.substr(7);
    CliSetup setup;
#if !defined(GAMATCH_ADDRESS_SANITIZER)
    // So that a reader without a bound fails here, not on the machine.
    setup.addressSpaceBytes = 4LL << 30;
#endif
    const CliOutcome outcome = runCli({"merge", input}, scratch, setup);
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_EQ(outcome.err, "gamatch-cli: merge: '" + input + "': " + c.message + "\n");
    EXPECT_LT(outcome.cpuSeconds, 5.0);
    EXPECT_LT(outcome.maxResidentKb, 200 * 1024);
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, GamatchCliRefusedMergeTest,
    testing::Values(RefusedMergeCase{"EndlessZeros", "/dev/zero", "line 1: not a results file (the header differs)"},
                    RefusedMergeCase{"Folder", "SCRATCH/", "is a folder, not a results file"},
                    RefusedMergeCase{"MissingFile", "SCRATCH/missing.csv", "no such file"}),
    [](const testing::TestParamInfo<RefusedMergeCase> &info) { return info.param.name; });

TEST_F(GamatchCliMergeInputsTest, RealResultsStillMerge)
{
    const CliOutcome outcome = runCli({"merge", path("two.csv"), "--results", path("merged.csv")}, scratch);
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
    EXPECT_EQ(readFile(path("merged.csv")), readFile(path("two.csv")));
}

TEST_F(GamatchCliMergeInputsTest, OutOfMemoryEndsWithExitOneAndOneLine)
{
#if defined(GAMATCH_ADDRESS_SANITIZER)
    GTEST_SKIP() << "AddressSanitizer reserves more address space than any limit leaves";
#else
    // The least address space a merge of a small file needs, found by halving.
    long long low = 16LL << 20;
    long long high = 4LL << 30;
    while (high - low > (4LL << 20)) {
        CliSetup setup;
        setup.addressSpaceBytes = (low + high) / 2;
        (runCli({"merge", path("two.csv")}, scratch, setup).exitCode == 0 ? high : low) = (low + high) / 2;
    }
    // A file whose records need far more than the 16 MB left over.
    const std::vector<std::string> written = lines(readFile(path("two.csv")));
    ASSERT_EQ(written.size(), 3u);
    {
        std::ofstream big(path("big.csv"), std::ios::binary);
        big << written[0] << '\n';
        for (int i = 0; i < 400000; ++i)
            big << written[1] << '\n';
    }
    CliSetup setup;
    setup.addressSpaceBytes = high + (16LL << 20);
    const CliOutcome outcome = runCli({"merge", path("big.csv")}, scratch, setup);
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_EQ(outcome.err, "gamatch-cli: out of memory\n");
#endif
}

} // namespace
