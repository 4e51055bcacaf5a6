// gamatch-cli started with a standard stream closed or full: nothing it
// prints lands in a file it writes, and a lost help or version text is
// reported by the exit status.
#include "CliProcess.h"
#include "TextFiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class GamatchCliStandardStreamsTest : public testing::Test {
protected:
    static void SetUpTestSuite() { scratch = makeScratchFolder(); }
    static void TearDownTestSuite() { removeScratchFolder(scratch); }
    static std::string path(const std::string &name) { return scratch + "/" + name; }

    static inline std::string scratch;
};

TEST_F(GamatchCliStandardStreamsTest, ClosedStandardErrorKeepsTheClockSeedOutOfTheTrace)
{
    CliSetup setup;
    setup.closeStderr = true;
    // No --seed: the clock's seed is announced on standard error.
    const CliOutcome outcome = runCli({"--generations", "5", "--trace", path("trace.csv")}, scratch, setup);
    EXPECT_EQ(outcome.exitCode, 0);
    const std::vector<std::string> traced = lines(readFile(path("trace.csv")));
    ASSERT_GE(traced.size(), 2u);
    EXPECT_EQ(traced[0].rfind("generation,", 0), 0u);
    for (std::size_t i = 1; i < traced.size(); ++i)
        EXPECT_NE(traced[i].find_first_of("0123456789"), std::string::npos) << traced[i];
    EXPECT_EQ(readFile(path("trace.csv")).find("gamatch-cli"), std::string::npos);
}

struct FullOutputCase {
    const char *name;
    const char *option;
};

void PrintTo(const FullOutputCase &c, std::ostream *out)
{
    *out << c.name;
}

class GamatchCliFullOutputTest : public GamatchCliStandardStreamsTest,
                                 public testing::WithParamInterface<FullOutputCase> {};

TEST_P(GamatchCliFullOutputTest, TextLostToAFullStandardOutputFailsWithExitOne)
{
    CliSetup setup;
    setup.stdoutPath = "/dev/full";
    const CliOutcome outcome = runCli({GetParam().option}, scratch, setup);
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_EQ(outcome.err, "gamatch-cli: cannot write to standard output\n");
}

INSTANTIATE_TEST_SUITE_P(Texts, GamatchCliFullOutputTest,
                         testing::Values(FullOutputCase{"Help", "--help"}, FullOutputCase{"Version", "--version"}),
                         [](const testing::TestParamInfo<FullOutputCase> &info) { return info.param.name; });

} // namespace
