// gamatch-cli stopped while it waits: Ctrl-C or SIGTERM while it opens or
// reads a FIFO ends it with the signal's status and one line saying so;
// a picture or template that is a FIFO is refused before anything waits
// on it; a reader of its output that goes away ends it quietly with 141.
#include "CliProcess.h"
#include "TextFiles.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

class GamatchCliSignalsTest : public testing::Test {
protected:
    static void SetUpTestSuite() { scratch = makeScratchFolder(); }
    static void TearDownTestSuite() { removeScratchFolder(scratch); }
    static std::string path(const std::string &name) { return scratch + "/" + name; }

    static std::string fifo(const std::string &name)
    {
        const std::string fifoPath = path(name);
        unlink(fifoPath.c_str());
        EXPECT_EQ(mkfifo(fifoPath.c_str(), 0600), 0);
        return fifoPath;
    }

    static inline std::string scratch;
};

struct BlockedCase {
    const char *name;
    std::vector<std::string> arguments; // "FIFO" stands for the FIFO's path
    bool writerConnected; // the test opens the FIFO's other end: the program then waits in a read
    int signalNumber;
    int exitCode;
    const char *message;
};

void PrintTo(const BlockedCase &c, std::ostream *out)
{
    *out << c.name;
}

class GamatchCliBlockedTest : public GamatchCliSignalsTest, public testing::WithParamInterface<BlockedCase> {};

TEST_P(GamatchCliBlockedTest, FirstSignalEndsTheWaitWithItsStatusAndOneLine)
{
    const BlockedCase &c = GetParam();
    const std::string fifoPath = fifo(std::string(c.name) + ".fifo");
    std::vector<std::string> arguments;
    for (const std::string &argument : c.arguments)
        arguments.push_back(argument == "FIFO" ? fifoPath : argument == "SCRATCH" ? path(c.name) : argument);
    CliProcess program(arguments, scratch);
    int writer = -1;
    if (c.writerConnected) {
        // Succeeds only once the program has the FIFO open for reading.
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        while ((writer = open(fifoPath.c_str(), O_WRONLY | O_NONBLOCK)) < 0
               && std::chrono::steady_clock::now() < deadline)
            usleep(20000);
        ASSERT_GE(writer, 0) << "the program never opened the FIFO";
        ASSERT_TRUE(program.waitUntilBlockedIn("pipe_read", 60s));
    } else {
        ASSERT_TRUE(program.waitUntilBlockedIn("wait_for_partner", 60s));
    }
    program.signal(c.signalNumber);
    bool ended = false;
    // Only a hang guard: the program must end at once.
    const CliOutcome outcome = program.wait(30s, &ended);
    if (writer >= 0)
        close(writer);
    ASSERT_TRUE(ended) << "still waiting 30 s after the signal";
    EXPECT_EQ(outcome.exitCode, c.exitCode);
    EXPECT_EQ(outcome.err, std::string("gamatch-cli: ") + c.message + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Waits, GamatchCliBlockedTest,
    testing::Values(
        BlockedCase{"ResultsOpenSigterm", {"--seeds", "1-2", "--generations", "2", "--results", "FIFO"}, false,
                    SIGTERM, 143, "interrupted by SIGTERM"},
        BlockedCase{"ResultsOpenCtrlC", {"--seeds", "1-2", "--generations", "2", "--results", "FIFO"}, false,
                    SIGINT, 130, "interrupted by Ctrl-C"},
        BlockedCase{"TraceOpenSigterm", {"--seed", "1", "--trace", "FIFO"}, false, SIGTERM, 143,
                    "interrupted by SIGTERM"},
        BlockedCase{"MergeOpenSigterm", {"merge", "FIFO"}, false, SIGTERM, 143, "interrupted by SIGTERM"},
        BlockedCase{"MergeReadSigterm", {"merge", "FIFO"}, true, SIGTERM, 143, "interrupted by SIGTERM"},
        BlockedCase{"MergeReadCtrlC", {"merge", "FIFO"}, true, SIGINT, 130, "interrupted by Ctrl-C"}),
    [](const testing::TestParamInfo<BlockedCase> &info) { return info.param.name; });

struct FifoInputCase {
    const char *name;
    const char *option;
    bool writerConnected; // a writer waits at the other end, so that an open would not block
};

void PrintTo(const FifoInputCase &c, std::ostream *out)
{
    *out << c.name;
}

class GamatchCliFifoInputTest : public GamatchCliSignalsTest, public testing::WithParamInterface<FifoInputCase> {};

TEST_P(GamatchCliFifoInputTest, RefusedInOneLineWithoutBeingOpened)
{
    const FifoInputCase &c = GetParam();
    const std::string fifoPath = fifo(std::string(c.name) + ".fifo");
    // With a reader of our own held open, a writer can be connected before the program runs.
    const int reader = c.writerConnected ? open(fifoPath.c_str(), O_RDONLY | O_NONBLOCK) : -1;
    const int writer = c.writerConnected ? open(fifoPath.c_str(), O_WRONLY | O_NONBLOCK) : -1;
    ASSERT_EQ(c.writerConnected, writer >= 0);
    CliProcess program({c.option, fifoPath, "--seed", "1"}, scratch);
    bool ended = false;
    // Only a hang guard: the refusal comes before any input is opened.
    const CliOutcome outcome = program.wait(30s, &ended);
    if (writer >= 0) {
        close(writer);
        close(reader);
    }
    ASSERT_TRUE(ended) << "still waiting on the FIFO after 30 s";
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_EQ(outcome.err, "gamatch-cli: " + std::string(c.option) + " '" + fifoPath + "': is a FIFO, not an image file\n");
}

INSTANTIATE_TEST_SUITE_P(Inputs, GamatchCliFifoInputTest,
                         testing::Values(FifoInputCase{"Picture", "--picture", false},
                                         FifoInputCase{"PictureWithAWriter", "--picture", true},
                                         FifoInputCase{"Template", "--template", false}),
                         [](const testing::TestParamInfo<FifoInputCase> &info) { return info.param.name; });

struct ClosedPipeCase {
    const char *name;
    bool ignoreSigpipe; // as a parent may leave it
};

void PrintTo(const ClosedPipeCase &c, std::ostream *out)
{
    *out << c.name;
}

class GamatchCliClosedPipeTest : public GamatchCliSignalsTest, public testing::WithParamInterface<ClosedPipeCase> {};

TEST_P(GamatchCliClosedPipeTest, ReaderGoneEndsQuietlyWith141)
{
    // Noise: no placement matches exactly, so only the closed pipe ends the run.
    const std::string noise = path("noise.pgm");
    {
        std::minstd_rand pixels(7);
        std::ofstream file(noise, std::ios::binary);
        file << "P5\n200 100\n255\n";
        for (int i = 0; i < 200 * 100; ++i)
            file.put(static_cast<char>(pixels() % 256));
    }
    int ends[2];
    // Both ends close at exec: the program must not hold the reading end itself.
    ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
    CliSetup setup;
    setup.stdoutDescriptor = ends[1];
    setup.ignoreSigpipe = GetParam().ignoreSigpipe;
    CliProcess program({"--picture", noise, "--seed", "1", "--generations", "100000000", "--stop-fitness", "1",
                        "--trace", "-", "--quiet"},
                       scratch, setup);
    close(ends[1]);
    // As `head -1` does: one line, then away.
    std::string first;
    for (char ch = 0; first.find('\n') == std::string::npos && read(ends[0], &ch, 1) == 1;)
        first += ch;
    close(ends[0]);
    EXPECT_EQ(first.rfind("generation,", 0), 0u) << first;
    bool ended = false;
    const CliOutcome outcome = program.wait(60s, &ended);
    ASSERT_TRUE(ended);
    EXPECT_EQ(outcome.exitCode, 141);
    EXPECT_EQ(outcome.err, "");
}

INSTANTIATE_TEST_SUITE_P(Pipes, GamatchCliClosedPipeTest,
                         testing::Values(ClosedPipeCase{"SigpipeAsInherited", false},
                                         ClosedPipeCase{"SigpipeIgnoredByTheParent", true}),
                         [](const testing::TestParamInfo<ClosedPipeCase> &info) { return info.param.name; });

TEST_F(GamatchCliSignalsTest, HelpListsTheExitStatusOfAClosedPipe)
{
    const CliOutcome help = runCli({"--help"}, scratch);
    EXPECT_NE(help.out.find("141"), std::string::npos) << help.out;
}

} // namespace
