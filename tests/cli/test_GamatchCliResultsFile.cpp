// The results file of a batch survives whatever ends the batch: killed at
// any moment, it holds its earlier content or all of the new, never less;
// the journal beside it holds whole lines that merge reads; a batch that
// ends leaves no journal and the results it always wrote.
#include "TextFiles.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr const char *ResultsHeaderStart = "population,cross_rate,mutation_rate,";

struct Outcome {
    int exitCode = -1;
    bool killedBySignal = false;
    std::string out;
    std::string err;
};

// A line of a results file without its three timing columns.
std::string withoutTiming(const std::string &line)
{
    std::size_t end = line.size();
    for (int column = 0; column < 3; ++column)
        end = line.rfind(',', end - 1);
    return line.substr(0, end);
}

// A line of a results file without the nine columns of what its runs
// measured, which stand before the three timing columns; those nine in `inputs`.
std::string withoutInputs(const std::string &line, std::string &inputs)
{
    std::size_t end = line.size();
    for (int column = 0; column < 3; ++column)
        end = line.rfind(',', end - 1);
    std::size_t start = end;
    for (int column = 0; column < 9; ++column)
        start = line.rfind(',', start - 1);
    inputs = line.substr(start + 1, end - start - 1);
    return line.substr(0, start) + line.substr(end);
}

// The runs in `text` when it is a results file of whole lines: the header,
// then lines of every column the header names, each ending in a newline;
// -1 otherwise.
int wholeRuns(const std::string &text)
{
    if (text.rfind(ResultsHeaderStart, 0) != 0 || text.back() != '\n')
        return -1;
    const std::vector<std::string> all = lines(text);
    const auto commas = [](const std::string &line) { return std::count(line.begin(), line.end(), ','); };
    for (std::size_t i = 1; i < all.size(); ++i) {
        if (commas(all[i]) != commas(all[0]))
            return -1;
    }
    return static_cast<int>(all.size()) - 1;
}

void writeFile(const std::string &path, const std::string &bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

class GamatchCliResultsFileTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        char pattern[] = "/tmp/gamatch-cli-results-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        scratch = pattern;
        std::filesystem::create_directory(scratch + "/out");
        earlier = readFile(GAMATCH_EXPECTED_RESULTS);
        ASSERT_GT(wholeRuns(earlier), 0);
    }

    static void TearDownTestSuite() { std::filesystem::remove_all(scratch); }

    // A folder of the test's own, so that what is left in it can be listed.
    std::string folder(const std::string &name) const
    {
        const std::string path = scratch + "/" + name;
        std::filesystem::create_directory(path);
        return path;
    }

    static std::vector<std::string> namesIn(const std::string &path)
    {
        std::set<std::string> sorted;
        for (const auto &entry : std::filesystem::directory_iterator(path))
            sorted.insert(entry.path().filename().string());
        return {sorted.begin(), sorted.end()};
    }

    // Starts the program with standard output and error into files.
    static pid_t start(const std::vector<std::string> &arguments, int number)
    {
        const std::string outPath = scratch + "/out/" + std::to_string(number) + ".out";
        const std::string errPath = scratch + "/out/" + std::to_string(number) + ".err";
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
        return child;
    }

    static Outcome finish(pid_t child, int number)
    {
        Outcome outcome;
        int status = 0;
        if (child < 0 || waitpid(child, &status, 0) != child)
            return outcome;
        outcome.killedBySignal = WIFSIGNALED(status);
        outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        outcome.out = readFile(scratch + "/out/" + std::to_string(number) + ".out");
        outcome.err = readFile(scratch + "/out/" + std::to_string(number) + ".err");
        return outcome;
    }

    static Outcome run(const std::vector<std::string> &arguments)
    {
        const int number = count++;
        return finish(start(arguments, number), number);
    }

    // Polls until `ready` holds or the child has ended; false only when
    // neither happened in a time no working batch needs (a hang guard).
    template <typename Condition>
    static bool waitUntil(pid_t child, Condition ready)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (!ready()) {
            siginfo_t info{};
            const int ended = waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT);
            if (ended == 0 && info.si_pid == child)
                return true;
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

    // Merge reads `journal`: exit 0 and the summary counts `runs` runs.
    static void expectMergeReads(const std::string &journal, int runs)
    {
        const Outcome merged = run({"merge", journal, "--quiet"});
        EXPECT_EQ(merged.exitCode, 0) << merged.err;
        const std::string count = std::to_string(runs);
        EXPECT_NE(merged.out.find("runs: " + count + " of " + count + " planned"), std::string::npos) << merged.out;
    }

    static inline std::string scratch;
    static inline std::string earlier; // a results file of an earlier batch
    static inline int count = 0;
};

TEST_F(GamatchCliResultsFileTest, ABatchThatEndsLeavesNoJournalAndTheResultsItAlwaysWrote)
{
    const std::string here = folder("ends");
    const std::string results = here + "/results.csv";
    writeFile(results, "an earlier file\n");
    const Outcome outcome = run({"--seeds", "1-5", "--population", "20,40", "--generations", "30", "--truth",
                                 "393,49,1.2588,9.12", "--quiet", "--jobs", "2", "--results", results});
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(namesIn(here), std::vector<std::string>{"results.csv"}) << "no journal, no temporary file";
    const std::vector<std::string> written = lines(readFile(results));
    const std::vector<std::string> expected = lines(earlier);
    ASSERT_EQ(written.size(), expected.size());
    // As always, but for what the runs measured: the exact search on the stored picture and template.
    std::string inputs;
    EXPECT_EQ(withoutInputs(written[0], inputs), expected[0]);
    EXPECT_EQ(inputs, "measure,preset,components,picture,picture_size,picture_hash,template,template_size,"
                      "template_hash");
    for (std::size_t i = 1; i < written.size(); ++i) {
        EXPECT_EQ(withoutTiming(withoutInputs(written[i], inputs)), withoutTiming(expected[i])) << "line " << i + 1;
        EXPECT_EQ(inputs, "sad,none,none,,721x175,d74361777acd39a7,,32x32,ce1d4deae0f9cfc4") << "line " << i + 1;
    }
}

struct EndingCase {
    const char *name;
    std::vector<int> signalsSent; // one right after the other
};

void PrintTo(const EndingCase &c, std::ostream *out)
{
    *out << c.name;
}

class GamatchCliResultsFileEndingTest : public GamatchCliResultsFileTest,
                                        public testing::WithParamInterface<EndingCase> {};

TEST_P(GamatchCliResultsFileEndingTest, TheEarlierResultsSurviveAndTheJournalKeepsTheRunsDone)
{
    const EndingCase &c = GetParam();
    const std::string here = folder(c.name);
    const std::string results = here + "/keep.csv";
    const std::string journal = results + ".partial";
    writeFile(results, earlier);
    const std::vector<std::string> batch{"--runs", "20000", "--generations", "60", "--stop-fitness", "1",
                                         "--jobs", "2", "--quiet", "--results", results};
    const int number = count++;
    const pid_t child = start(batch, number);
    const int wanted = 3;
    ASSERT_TRUE(waitUntil(child, [&] { return wholeRuns(readFile(journal)) >= wanted; }));
    for (const int signalNumber : c.signalsSent)
        kill(child, signalNumber);
    const Outcome outcome = finish(child, number);

    if (outcome.killedBySignal) {
        EXPECT_EQ(readFile(results), earlier) << "the earlier results, byte for byte";
        const int runs = wholeRuns(readFile(journal));
        EXPECT_GE(runs, wanted);
        expectMergeReads(journal, runs);

        const Outcome again = run(batch);
        EXPECT_EQ(again.exitCode, 1);
        EXPECT_EQ(again.err, "gamatch-cli: --results '" + results + "': the journal '" + journal
                                 + "' exists, left by a batch that did not end or still runs; merge or remove it "
                                   "first\n");
        EXPECT_EQ(readFile(results), earlier);
        EXPECT_EQ(wholeRuns(readFile(journal)), runs) << "the journal is left as it was";
    } else {
        // Two Ctrl-Cs that arrive as one are one request to stop: the runs
        // done are written whole and the journal goes.
        EXPECT_EQ(outcome.exitCode, 130) << outcome.err;
        EXPECT_GE(wholeRuns(readFile(results)), wanted);
        EXPECT_FALSE(std::filesystem::exists(journal));
    }
}

INSTANTIATE_TEST_SUITE_P(Endings, GamatchCliResultsFileEndingTest,
                         testing::Values(EndingCase{"Sigkill", {SIGKILL}},
                                         EndingCase{"TwoQuickCtrlCs", {SIGINT, SIGINT}}),
                         [](const testing::TestParamInfo<EndingCase> &info) { return info.param.name; });

TEST_F(GamatchCliResultsFileTest, SigkillAtFiftyMomentsNeverEmptiesTheResultsNorBreaksALine)
{
    const std::string here = folder("fifty");
    const std::string results = here + "/keep.csv";
    const std::string journal = results + ".partial";
    const std::vector<std::string> batch{"--seeds", "1-30", "--generations", "10", "--jobs", "2", "--quiet",
                                         "--results", results};

    // One whole batch: the runs every killed one may hold, and its length,
    // over which the kills are spread (only to spread them: what is checked
    // holds at any moment).
    const auto began = std::chrono::steady_clock::now();
    ASSERT_EQ(run(batch).exitCode, 0);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    const std::string whole = readFile(results);
    ASSERT_EQ(wholeRuns(whole), 30);
    std::set<std::string> wholeLines;
    for (const std::string &line : lines(whole))
        wholeLines.insert(withoutTiming(line));

    std::mt19937 moments(20240611);
    std::uniform_real_distribution<double> delay(0.0, 1.2 * seconds);
    int keptEarlier = 0;
    int replacedWithJournal = 0;
    int replaced = 0;
    std::vector<std::string> othersLeft;
    std::vector<int> journalRuns;
    for (int attempt = 1; attempt <= 50; ++attempt) {
        SCOPED_TRACE("kill " + std::to_string(attempt));
        for (const std::string &name : namesIn(here))
            std::filesystem::remove(here + "/" + name);
        writeFile(results, earlier);
        const int number = count++;
        const pid_t child = start(batch, number);
        // Started: the journal is there (or the batch has already ended).
        ASSERT_TRUE(waitUntil(child, [&] { return std::filesystem::exists(journal); }));
        std::this_thread::sleep_for(std::chrono::duration<double>(delay(moments)));
        kill(child, SIGKILL);
        finish(child, number);

        const std::string left = readFile(results);
        const bool journalLeft = std::filesystem::exists(journal);
        if (left == earlier) {
            ++keptEarlier;
            EXPECT_TRUE(journalLeft) << "the journal goes only after the results are replaced";
        } else {
            ASSERT_EQ(wholeRuns(left), 30) << "earlier content or all of the new, nothing in between";
            for (const std::string &line : lines(left))
                EXPECT_EQ(wholeLines.count(withoutTiming(line)), 1u) << line;
            ++(journalLeft ? replacedWithJournal : replaced);
        }
        if (journalLeft) {
            const std::string kept = readFile(journal);
            const int runs = wholeRuns(kept);
            ASSERT_GE(runs, 0) << "the journal holds whole lines:\n" << kept;
            for (const std::string &line : lines(kept))
                EXPECT_EQ(wholeLines.count(withoutTiming(line)), 1u) << line;
            expectMergeReads(journal, runs);
            journalRuns.push_back(runs);
        }
        for (const std::string &name : namesIn(here)) {
            if (name != "keep.csv" && name != "keep.csv.partial")
                othersLeft.push_back(name);
        }
    }
    // What the kills met, for the record; no moment is required.
    std::cout << "earlier results kept: " << keptEarlier << ", replaced with the journal still there: "
              << replacedWithJournal << ", replaced and journal gone: " << replaced
              << "\nruns in the journals left:";
    for (const int runs : journalRuns)
        std::cout << ' ' << runs;
    std::cout << "\nother files left (a kill while the results were replaced):";
    for (const std::string &name : othersLeft)
        std::cout << ' ' << name;
    std::cout << '\n';
}

} // namespace
