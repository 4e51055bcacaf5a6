// gamatch-cli batches as a user runs them: the same results for any number
// of threads, each run's line equal to that seed's single run, shards run
// through GNU parallel and merged equal to the whole batch, and Ctrl-C or
// SIGTERM leaving complete files, a summary and exit 130 or 143.
#include "TextFiles.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// The results file without its timing columns, the last three, the part
// that must not depend on threads, shards or the machine's load.
std::string withoutTiming(const std::string &results)
{
    std::string kept;
    for (const std::string &line : lines(results)) {
        std::size_t end = line.size();
        for (int column = 0; column < 3; ++column)
            end = line.rfind(',', end - 1);
        kept += line.substr(0, end) + '\n';
    }
    return kept;
}

struct Outcome {
    int exitCode = -1;
    std::string out;
    std::string err;
};

class GamatchCliBatchThreadsTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        char pattern[] = "/tmp/gamatch-cli-batch-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        scratch = pattern;
    }

    static void TearDownTestSuite()
    {
        const std::string command = "rm -rf '" + scratch + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
    }

    static std::string path(const std::string &name) { return scratch + "/" + name; }

    // Runs the program; with a signal, sends it once the file `waitFor`
    // exists with at least `waitBytes` bytes (the work is then under way).
    static Outcome run(const std::vector<std::string> &arguments, int signalNumber = 0,
                       const std::string &waitFor = {}, std::size_t waitBytes = 0)
    {
        static int count = 0;
        const std::string outPath = path("out" + std::to_string(count));
        const std::string errPath = path("err" + std::to_string(count++));
        const pid_t child = fork();
        if (child == 0) {
            const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (out < 0 || err < 0 || dup2(out, STDOUT_FILENO) < 0 || dup2(err, STDERR_FILENO) < 0)
                _exit(126);
            std::vector<char *> argv{const_cast<char *>(GAMATCH_CLI_PATH)};
            for (const std::string &argument : arguments)
                argv.push_back(const_cast<char *>(argument.c_str()));
            argv.push_back(nullptr);
            execv(GAMATCH_CLI_PATH, argv.data());
            _exit(127);
        }
        if (signalNumber != 0) {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while ((access(waitFor.c_str(), F_OK) != 0 || readFile(waitFor).size() < waitBytes)
                   && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            kill(child, signalNumber);
        }
        Outcome outcome;
        int status = 0;
        if (child < 0 || waitpid(child, &status, 0) != child)
            return outcome;
        outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        outcome.out = readFile(outPath);
        outcome.err = readFile(errPath);
        return outcome;
    }

    // The most runs done that a progress bar in `shown` reports; -1 for none.
    static int runsDoneShown(const std::string &shown)
    {
        int most = -1;
        for (std::size_t at = shown.find("] "); at != std::string::npos; at = shown.find("] ", at + 1)) {
            const std::size_t digits = at + 2;
            const std::size_t slash = shown.find_first_not_of("0123456789", digits);
            // A count cut off by the end of what has arrived is not read yet.
            if (slash != std::string::npos && slash > digits && shown[slash] == '/')
                most = std::max(most, std::stoi(shown.substr(digits, slash - digits)));
        }
        return most;
    }

    // Runs a batch with standard error on a terminal, so that it draws its
    // progress bar, and sends the signal once the bar shows `runsDone` runs
    // done: those runs are whole whatever the machine's pace.
    static Outcome runUntilRunsDone(const std::vector<std::string> &arguments, int signalNumber, int runsDone)
    {
        Outcome outcome;
        const int terminal = posix_openpt(O_RDWR | O_NOCTTY);
        if (terminal < 0 || grantpt(terminal) != 0 || unlockpt(terminal) != 0)
            return outcome;
        const std::string secondaryPath = ptsname(terminal);
        // Held open here too, so that the terminal never reads as hung up
        // before the program has opened it or after it has closed it.
        const int secondary = open(secondaryPath.c_str(), O_RDWR | O_NOCTTY);
        static int count = 0;
        const std::string outPath = path("terminal-out" + std::to_string(count++));
        const pid_t child = fork();
        if (child == 0) {
            const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (out < 0 || secondary < 0 || dup2(out, STDOUT_FILENO) < 0 || dup2(secondary, STDERR_FILENO) < 0)
                _exit(126);
            close(out);
            close(secondary);
            close(terminal);
            std::vector<char *> argv{const_cast<char *>(GAMATCH_CLI_PATH)};
            for (const std::string &argument : arguments)
                argv.push_back(const_cast<char *>(argument.c_str()));
            argv.push_back(nullptr);
            execv(GAMATCH_CLI_PATH, argv.data());
            _exit(127);
        }
        auto readWaiting = [&](int waitMs) {
            pollfd ready{terminal, POLLIN, 0};
            if (poll(&ready, 1, waitMs) <= 0 || (ready.revents & POLLIN) == 0)
                return false;
            char buffer[4096];
            const ssize_t got = read(terminal, buffer, sizeof buffer);
            if (got <= 0)
                return false;
            outcome.err.append(buffer, static_cast<std::size_t>(got));
            return true;
        };
        // Only a hang guard: a batch that shows no progress for this long is broken.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
        bool sent = false;
        int status = 0;
        pid_t ended = 0;
        while (child > 0 && secondary >= 0 && (ended = waitpid(child, &status, WNOHANG)) == 0) {
            readWaiting(100);
            if (!sent && runsDoneShown(outcome.err) >= runsDone) {
                kill(child, signalNumber);
                sent = true;
            } else if (!sent && std::chrono::steady_clock::now() > deadline) {
                ADD_FAILURE() << "no progress to " << runsDone << " runs done: " << outcome.err;
                kill(child, SIGKILL);
                sent = true;
            }
        }
        // What the program wrote last is still in the terminal.
        while (readWaiting(0)) {
        }
        if (secondary >= 0)
            close(secondary);
        close(terminal);
        if (ended != child)
            return outcome;
        EXPECT_TRUE(sent) << "the batch ended before its signal: " << outcome.err;
        outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        outcome.out = readFile(outPath);
        return outcome;
    }

    static inline std::string scratch;
};

TEST_F(GamatchCliBatchThreadsTest, SameResultsForOneAndTwoJobsAndInAnyListOrder)
{
    const std::vector<std::string> batch{"--seeds", "1-6", "--population", "20,40", "--generations", "30",
                                         "--truth", "393,49,1.2588,9.12", "--quiet"};
    std::vector<std::string> one = batch;
    one.insert(one.end(), {"--jobs", "1", "--results", path("one.csv")});
    std::vector<std::string> two{"--seeds", "6,5,1-4", "--population", "40,20", "--generations", "30",
                                 "--truth", "393,49,1.2588,9.12", "--quiet", "--jobs", "2", "--results",
                                 path("two.csv")};
    const Outcome first = run(one);
    const Outcome second = run(two);
    ASSERT_EQ(first.exitCode, 0) << first.err;
    ASSERT_EQ(second.exitCode, 0) << second.err;
    const std::string results = readFile(path("one.csv"));
    EXPECT_EQ(lines(results).size(), 1u + 12u);
    EXPECT_EQ(withoutTiming(results), withoutTiming(readFile(path("two.csv"))));
    // The summary differs only in its two timing columns, the last.
    auto table = [](const std::string &out) {
        std::string kept;
        for (std::string line : lines(out)) {
            for (int column = 0; column < 2 && line.find("  ") != std::string::npos; ++column)
                line = line.substr(0, line.find_last_not_of(' ', line.rfind("  ")) + 1);
            kept += line + '\n';
        }
        return kept;
    };
    EXPECT_EQ(table(first.out), table(second.out));
    EXPECT_NE(first.out.find("runs: 12 of 12 planned"), std::string::npos) << first.out;
}

TEST_F(GamatchCliBatchThreadsTest, EveryLineOfABatchIsThatSeedsSingleRun)
{
    ASSERT_EQ(run({"--seeds", "17-19", "--jobs", "2", "--results", path("seeds.csv"), "--quiet"}).exitCode, 0);
    const std::vector<std::string> results = lines(readFile(path("seeds.csv")));
    ASSERT_EQ(results.size(), 4u);
    for (std::size_t i = 1; i < results.size(); ++i) {
        const std::vector<std::string> line = fields(results[i]);
        const Outcome single = run({"--seed", line[3], "--json"});
        ASSERT_EQ(single.exitCode, 0) << single.err;
        const QJsonObject json = QJsonDocument::fromJson(QByteArray::fromStdString(single.out)).object();
        SCOPED_TRACE(results[i]);
        EXPECT_EQ(json["generations"].toInt(), std::stoi(line[4]));
        EXPECT_EQ(json["goal_reached"].toBool(), line[5] == "1");
        EXPECT_EQ(json["fitness"].toDouble(), std::stod(line[7]));
        EXPECT_EQ(json["x"].toDouble(), std::stod(line[8]));
        EXPECT_EQ(json["y"].toDouble(), std::stod(line[9]));
        EXPECT_EQ(json["centre_x"].toDouble(), std::stod(line[10]));
        EXPECT_EQ(json["scale"].toDouble(), std::stod(line[12]));
        EXPECT_EQ(json["angle"].toDouble(), std::stod(line[13]));
    }
}

TEST_F(GamatchCliBatchThreadsTest, ShardsThroughGnuParallelMergeIntoTheWholeBatch)
{
    if (std::system("parallel --version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "GNU parallel is not installed (scripts/install-packages.sh installs it)";
    const std::string common = "--seeds 1-7 --cross-rate 0.6,0.9 --generations 25 --jobs 1 --quiet";
    ASSERT_EQ(run({"--seeds", "1-7", "--cross-rate", "0.6,0.9", "--generations", "25", "--quiet", "--results",
                   path("whole.csv")})
                  .exitCode,
              0);
    const std::string shards = "parallel --halt now,fail=1 '" + std::string(GAMATCH_CLI_PATH) + "' " + common
        + " --shard {}/3 --results '" + path("shard{}.csv") + "' ::: 1 2 3 >/dev/null";
    ASSERT_EQ(std::system(shards.c_str()), 0) << shards;
    const Outcome merged = run({"merge", path("shard3.csv"), path("shard1.csv"), path("shard2.csv"), "--results",
                                path("merged.csv"), "--report", path("merged.svg")});
    ASSERT_EQ(merged.exitCode, 0) << merged.err;
    EXPECT_EQ(withoutTiming(readFile(path("merged.csv"))), withoutTiming(readFile(path("whole.csv"))));
    EXPECT_NE(readFile(path("merged.svg")).find("<svg"), std::string::npos);

    const Outcome twice = run({"merge", path("shard1.csv"), path("shard1.csv")});
    EXPECT_EQ(twice.exitCode, 1);
    EXPECT_NE(twice.err.find("appears twice"), std::string::npos) << twice.err;
}

struct InterruptCase {
    const char *name;
    int signalNumber;
    int exitCode;
    bool batch;
};

class InterruptedRun : public GamatchCliBatchThreadsTest, public testing::WithParamInterface<InterruptCase> {
protected:
    void interruptAndCheck(const InterruptCase &c);
};

// A single run makes no threads of its own: Qt's image conversion for the
// annotated picture does, unseen by ThreadSanitizer, so it stays out of that build's suites.
class GamatchCliInterruptTest : public InterruptedRun {};
class GamatchCliInterruptThreadsTest : public InterruptedRun {};

TEST_P(GamatchCliInterruptTest, LeavesCompleteFilesASummaryAndTheSignalsExitCode)
{
    interruptAndCheck(GetParam());
}

TEST_P(GamatchCliInterruptThreadsTest, LeavesCompleteFilesASummaryAndTheSignalsExitCode)
{
    interruptAndCheck(GetParam());
}

void InterruptedRun::interruptAndCheck(const InterruptCase &c)
{
    if (c.batch) {
        // Far more runs than can end in the moment between the progress bar
        // showing the runs wanted and the signal arriving.
        const int planned = 20000;
        const int wanted = 4;
        const std::string results = path(std::string(c.name) + ".csv");
        const Outcome outcome = runUntilRunsDone({"--runs", std::to_string(planned), "--generations", "60", "--jobs",
                                                  "2", "--stop-fitness", "1", "--results", results, "--report",
                                                  path(std::string(c.name) + ".png")},
                                                 c.signalNumber, wanted);
        EXPECT_EQ(outcome.exitCode, c.exitCode) << outcome.err;
        const std::vector<std::string> written = lines(readFile(results));
        ASSERT_FALSE(written.empty());
        EXPECT_GE(written.size() - 1, static_cast<std::size_t>(wanted)) << "the runs done before the signal are kept";
        const std::size_t generations = column(written[0], "generations");
        const std::size_t goal = column(written[0], "goal_reached");
        for (std::size_t i = 1; i < written.size(); ++i) {
            const std::vector<std::string> line = fields(written[i]);
            ASSERT_EQ(line.size(), fields(written[0]).size()) << written[i];
            // Whole: all its generations run, or fewer with the goal reached
            // (the stored template can be found exactly, fitness 1).
            const bool allGenerations = line[generations] == "60";
            const bool goalReached = line[goal] == "1" && std::stoi(line[generations]) <= 60;
            EXPECT_TRUE(allGenerations || goalReached) << "only whole runs are kept: " << written[i];
        }
        EXPECT_NE(outcome.out.find("runs: " + std::to_string(written.size() - 1) + " of " + std::to_string(planned)
                                   + " planned"),
                  std::string::npos)
            << outcome.out;
        EXPECT_NE(outcome.err.find("interrupted: "), std::string::npos) << outcome.err;
        EXPECT_NE(access((results + ".partial").c_str(), F_OK), 0) << "the journal goes once the results are written";
    } else {
        // Noise, where no placement matches the template exactly: fitness 1
        // is out of reach and the run ends only when stopped. (On the stored
        // picture seed 5 finds the template, fitness 1, within 500 generations.)
        const std::string noise = path("noise.pgm");
        {
            std::minstd_rand pixels(7);
            std::ofstream file(noise, std::ios::binary);
            file << "P5\n721 175\n255\n";
            for (int i = 0; i < 721 * 175; ++i)
                file.put(static_cast<char>(pixels() % 256));
        }
        const std::string trace = path(std::string(c.name) + ".csv");
        const std::string annotated = path(std::string(c.name) + ".png");
        const Outcome outcome = run({"--picture", noise, "--seed", "5", "--generations", "100000000", "--stop-fitness",
                                     "1", "--trace", trace, "--annotate", annotated},
                                    c.signalNumber, trace, 2000);
        EXPECT_EQ(outcome.exitCode, c.exitCode) << outcome.err;
        const std::vector<std::string> traced = lines(readFile(trace));
        ASSERT_GE(traced.size(), 3u);
        EXPECT_EQ(readFile(trace).back(), '\n') << "the last line is whole";
        EXPECT_EQ(traced.back(), "interrupted,,,,,,") << "the trace says it was cut short";
        // The header, generation 0 and each generation run, then the line above.
        EXPECT_NE(outcome.out.find("generations:  " + std::to_string(traced.size() - 3) + " of at most"),
                  std::string::npos)
            << outcome.out;
        EXPECT_NE(outcome.out.find("interrupted:  by "), std::string::npos) << outcome.out;
        EXPECT_GT(readFile(annotated).size(), 1000u);
    }
}

INSTANTIATE_TEST_SUITE_P(Signals, GamatchCliInterruptTest,
                         testing::Values(InterruptCase{"SingleRunCtrlC", SIGINT, 130, false},
                                         InterruptCase{"SingleRunSigterm", SIGTERM, 143, false}),
                         [](const testing::TestParamInfo<InterruptCase> &info) { return info.param.name; });

INSTANTIATE_TEST_SUITE_P(Signals, GamatchCliInterruptThreadsTest,
                         testing::Values(InterruptCase{"BatchCtrlC", SIGINT, 130, true},
                                         InterruptCase{"BatchSigterm", SIGTERM, 143, true}),
                         [](const testing::TestParamInfo<InterruptCase> &info) { return info.param.name; });

} // namespace
