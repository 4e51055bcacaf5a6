// Results files guarded against each other and against what the program
// derives from them, through the real program: a running batch's journal is
// neither replaced nor written beside, a name too long for its temporary
// file is refused before any run, seeds never wrap, and results that
// spreadsheets touched or that hold extreme figures merge within bounds.
#include "CliProcess.h"
#include "TextFiles.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

class GamatchCliOutputGuardsTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        scratch = makeScratchFolder();
        const CliOutcome batch =
            runCli({"--seeds", "1-2", "--generations", "2", "--quiet", "--results", path("two.csv")}, scratch);
        ASSERT_EQ(batch.exitCode, 0) << batch.err;
    }
    static void TearDownTestSuite() { removeScratchFolder(scratch); }
    static std::string path(const std::string &name) { return scratch + "/" + name; }

    static inline std::string scratch;
};

struct JournalCase {
    const char *name;
    std::vector<std::string> arguments; // "RUNNING" stands for the running batch's results file
    std::string error;                  // after "gamatch-cli: "; "RUNNING" likewise; empty: exit 0
};

TEST_F(GamatchCliOutputGuardsTest, ARunningBatchsJournalIsNeitherReplacedNorWrittenBeside)
{
    const std::string running = path("n.csv");
    CliProcess batch({"--runs", "20000", "--generations", "60", "--stop-fitness", "1", "--jobs", "2", "--quiet",
                      "--results", running},
                     scratch);
    // Waits for the state, not for a time: the journal holds its first runs.
    for (int i = 0; i < 3000 && lines(readFile(running + ".partial")).size() < 3; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const std::string journalBefore = readFile(running + ".partial");
    ASSERT_GE(lines(journalBefore).size(), 3u);

    std::filesystem::create_symlink(running + ".partial", path("link.svg"));
    const std::string journalTaken = "is the journal of a batch that did not end or still runs; merge it into "
                                     "another file, or remove it first";
    const std::string besideJournal = "the journal 'RUNNING.partial' exists, left by a batch that did not end or "
                                      "still runs; merge or remove it first";
    const JournalCase cases[] = {
        {"a batch to the journal", {"--runs", "2", "--generations", "2", "--quiet", "--results", "RUNNING.partial"},
         "--results 'RUNNING.partial': " + journalTaken},
        {"a merge to the journal", {"merge", path("two.csv"), "--results", "RUNNING.partial"},
         "--results 'RUNNING.partial': " + journalTaken},
        {"a report linked to the journal", {"merge", path("two.csv"), "--report", path("link.svg")},
         "--report '" + path("link.svg") + "': " + journalTaken},
        {"a merge to the results file", {"merge", path("two.csv"), "--results", "RUNNING"},
         "--results 'RUNNING': " + besideJournal},
        {"a batch to the results file", {"--runs", "2", "--generations", "2", "--quiet", "--results", "RUNNING"},
         "--results 'RUNNING': " + besideJournal},
    };
    auto filled = [&](std::string text) {
        for (std::size_t at; (at = text.find("RUNNING")) != std::string::npos;)
            text.replace(at, 7, running);
        return text;
    };
    for (const JournalCase &c : cases) {
        std::vector<std::string> arguments;
        for (const std::string &argument : c.arguments)
            arguments.push_back(filled(argument));
        const CliOutcome outcome = runCli(arguments, scratch);
        EXPECT_EQ(outcome.exitCode, 1) << c.name;
        EXPECT_EQ(outcome.err, "gamatch-cli: " + filled(c.error) + "\n") << c.name;
        EXPECT_EQ(outcome.out, "") << c.name << ": refused before anything ran";
    }
    // The journal only grew: nothing replaced it.
    EXPECT_EQ(readFile(running + ".partial").substr(0, journalBefore.size()), journalBefore);
    // Reading the journal into the results file is how its runs are kept; the batch writes them again at its end.
    const CliOutcome kept = runCli({"merge", running + ".partial", "--results", running}, scratch);
    EXPECT_EQ(kept.exitCode, 0) << kept.err;
    batch.signal(SIGKILL);
    batch.wait(std::chrono::seconds(60));
}

TEST_F(GamatchCliOutputGuardsTest, ANameTooLongForItsTemporaryFileIsRefusedBeforeAnyRun)
{
    // 250 bytes: a file of that name can be made, its hidden temporary beside it cannot.
    const std::string report = path(std::string(246, 'r') + ".svg");
    // Its own temporary fits; its journal's, 8 bytes longer, does not.
    const std::string results = path(std::string(232, 'r') + ".csv");
    const CliOutcome reported = runCli({"--seeds", "1-2", "--generations", "2", "--report", report}, scratch);
    EXPECT_EQ(reported.exitCode, 1);
    EXPECT_EQ(reported.out, "") << "no run, so no summary";
    EXPECT_NE(reported.err.find("--report '" + report + "': cannot replace it (its temporary file's name would be "),
              std::string::npos)
        << reported.err;
    EXPECT_NE(reported.err.find(" bytes, over the limit of 255)\n"), std::string::npos) << reported.err;
    const CliOutcome merged = runCli({"merge", path("two.csv"), "--report", report}, scratch);
    EXPECT_EQ(merged.exitCode, 1);
    EXPECT_EQ(merged.out, "");
    const CliOutcome journalled = runCli({"--seeds", "1-2", "--generations", "2", "--results", results}, scratch);
    EXPECT_EQ(journalled.exitCode, 1);
    EXPECT_NE(journalled.err.find("the journal '" + results + ".partial': cannot create it (its temporary file's"),
              std::string::npos)
        << journalled.err;
    EXPECT_FALSE(std::filesystem::exists(report));
    EXPECT_FALSE(std::filesystem::exists(results));
}

TEST_F(GamatchCliOutputGuardsTest, SeedsThatWouldPassTheLargestAreRefusedNotWrapped)
{
    const CliOutcome outcome = runCli({"--seed", "4294967290", "--runs", "10", "--generations", "1", "--quiet",
                                       "--results", path("wrapped.csv")},
                                      scratch);
    EXPECT_EQ(outcome.exitCode, 2);
    EXPECT_EQ(outcome.err, "gamatch-cli: --runs: 10 seeds from --seed 4294967290 would pass 4294967295, the largest "
                           "seed (try --help)\n");
    EXPECT_FALSE(std::filesystem::exists(path("wrapped.csv")));
}

TEST_F(GamatchCliOutputGuardsTest, ResultsASpreadsheetSavedMergeAsTheirOriginal)
{
    const std::string original = readFile(path("two.csv"));
    std::string crlf;
    for (const std::string &line : lines(original))
        crlf += line + "\r\n";
    const struct {
        const char *name;
        std::string text;
    } cases[] = {
        {"bom.csv", "\xEF\xBB\xBF" + original},
        {"crlf.csv", crlf},
        {"blank.csv", original + "\n"},
        {"all.csv", "\xEF\xBB\xBF" + crlf + "\r\n"},
    };
    for (const auto &c : cases) {
        std::ofstream(path(c.name), std::ios::binary) << c.text;
        const CliOutcome outcome = runCli({"merge", path(c.name), "--results", path(std::string("m-") + c.name)}, scratch);
        EXPECT_EQ(outcome.exitCode, 0) << c.name << ": " << outcome.err;
        EXPECT_EQ(readFile(path(std::string("m-") + c.name)), original) << c.name;
    }
}

TEST_F(GamatchCliOutputGuardsTest, AReportOfExtremeFiguresStaysWithinBoundedMemoryAndTime)
{
    const std::vector<std::string> written = lines(readFile(path("two.csv")));
    std::vector<std::string> row = fields(written[1]);
    const std::vector<std::string> header = fields(written[0]);
    auto set = [&](const std::string &column, const std::string &value) {
        row[static_cast<std::size_t>(std::find(header.begin(), header.end(), column) - header.begin())] = value;
    };
    set("max_generations", "2147483647");
    set("generations", "2147483647");
    set("cpu_s", "1000000000");
    std::string line;
    for (std::size_t i = 0; i < row.size(); ++i)
        line += (i > 0 ? "," : "") + row[i];
    std::ofstream(path("extreme.csv"), std::ios::binary) << written[0] << '\n' << line << '\n';
    CliSetup setup;
#if !defined(GAMATCH_ADDRESS_SANITIZER)
    setup.addressSpaceBytes = 4LL << 30;
#endif
    const CliOutcome outcome = runCli({"merge", path("extreme.csv"), "--report", path("extreme.svg")}, scratch, setup);
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
    EXPECT_LT(outcome.cpuSeconds, 5.0);
    EXPECT_LT(outcome.maxResidentKb, 200 * 1024);
    EXPECT_GT(readFile(path("extreme.svg")).size(), 1000u);
}

} // namespace
