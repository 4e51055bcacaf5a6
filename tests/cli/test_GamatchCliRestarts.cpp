// A run that restarts its stalled populations, as a user sees it: the
// progress line on a terminal counts restarts and shows the best candidate
// at full resolution, which never falls; the trace numbers each line's
// population and ends with the answer; the summary says how many restarts
// were made. The exact search's progress line stays as it was.
#include "CliProcess.h"
#include "TextFiles.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int Restarts = 5;
// The preset on the stored pictures, with fewer restarts to keep it short,
// and every one of them run, though the answer is sure after the first.
const std::vector<std::string> Robust = {"--robust", "--all-restarts", "--restarts", std::to_string(Restarts),
                                         "--seed", "1"};

struct TerminalOutcome {
    int exitCode = -1;
    std::string out;
    std::string terminal; // what the program wrote to standard error, a terminal
};

// Runs the program with standard error on a pseudo-terminal, read until the program closes it.
TerminalOutcome runOnTerminal(const std::vector<std::string> &arguments, const std::string &scratch)
{
    TerminalOutcome outcome;
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
        return outcome;
    const std::string terminalName = ptsname(master);
    const std::string outPath = scratch + "/terminal-out";
    const pid_t child = fork();
    if (child == 0) {
        const int terminal = open(terminalName.c_str(), O_RDWR | O_NOCTTY);
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (terminal < 0 || out < 0 || dup2(terminal, STDERR_FILENO) < 0 || dup2(out, STDOUT_FILENO) < 0)
            _exit(126);
        std::vector<char *> argv{const_cast<char *>(GAMATCH_CLI_PATH)};
        for (const std::string &argument : arguments)
            argv.push_back(const_cast<char *>(argument.c_str()));
        argv.push_back(nullptr);
        execv(GAMATCH_CLI_PATH, argv.data());
        _exit(127);
    }
    char buffer[4096];
    for (;;) {
        const ssize_t got = read(master, buffer, sizeof buffer);
        if (got > 0)
            outcome.terminal.append(buffer, static_cast<std::size_t>(got));
        else if (got == 0 || errno != EINTR)
            break; // EIO once the program has closed the terminal
    }
    int status = 0;
    if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status))
        outcome.exitCode = WEXITSTATUS(status);
    close(master);
    outcome.out = readFile(outPath);
    return outcome;
}

// Each state the line was drawn in: the text between carriage returns and newlines.
std::vector<std::string> drawnLines(const std::string &terminal)
{
    std::vector<std::string> drawn;
    std::string current;
    for (const char c : terminal) {
        if (c == '\r' || c == '\n') {
            if (current.find_first_not_of(' ') != std::string::npos)
                drawn.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    return drawn;
}

class GamatchCliRestartsTest : public testing::Test {
protected:
    static void SetUpTestSuite() { scratch = makeScratchFolder(); }
    static void TearDownTestSuite() { removeScratchFolder(scratch); }
    static inline std::string scratch;
};

TEST_F(GamatchCliRestartsTest, TheProgressLineCountsRestartsAndItsBestNeverFalls)
{
    const TerminalOutcome outcome = runOnTerminal(Robust, scratch);
    ASSERT_EQ(outcome.exitCode, 0) << outcome.terminal;
    std::vector<std::string> progress;
    for (const std::string &line : drawnLines(outcome.terminal))
        if (line.rfind("restart ", 0) == 0)
            progress.push_back(line);
    // The first state is drawn at once, the last restart always.
    ASSERT_GE(progress.size(), 2u) << outcome.terminal;
    const std::string of = " of " + std::to_string(Restarts) + ", ";
    EXPECT_EQ(progress.front().rfind("restart 0" + of + "no candidate yet, ", 0), 0u) << progress.front();
    int lastRestart = -1;
    double lastBest = 0.0;
    bool sawTheLast = false;
    for (const std::string &line : progress) {
        int restart = -1;
        int restarts = -1;
        double best = 0.0;
        if (std::sscanf(line.c_str(), "restart %d of %d, best full-res %lf,", &restart, &restarts, &best) == 3) {
            EXPECT_GE(best, lastBest) << line;
            lastBest = best;
            EXPECT_NE(line.find(" elapsed, about "), std::string::npos) << line;
        }
        EXPECT_EQ(restarts, Restarts) << line;
        EXPECT_GE(restart, lastRestart) << line;
        lastRestart = restart;
        sawTheLast = sawTheLast || restart == Restarts;
        EXPECT_EQ(line.find("generation"), std::string::npos) << "the generation limit is only a bound: " << line;
    }
    EXPECT_TRUE(sawTheLast) << outcome.terminal;
    EXPECT_GT(lastBest, 0.5);
    // The line is erased before the summary, which says how many restarts were made.
    EXPECT_EQ(outcome.terminal.substr(outcome.terminal.size() - 2), " \r") << outcome.terminal;
    EXPECT_NE(outcome.out.find("restarts:     " + std::to_string(Restarts) + " of at most " + std::to_string(Restarts)
                               + "\n"),
              std::string::npos)
        << outcome.out;
}

TEST_F(GamatchCliRestartsTest, TheExactSearchsProgressLineStaysAsItWas)
{
    const TerminalOutcome outcome = runOnTerminal({"--seed", "26", "--generations", "40"}, scratch);
    ASSERT_EQ(outcome.exitCode, 0) << outcome.terminal;
    const std::vector<std::string> drawn = drawnLines(outcome.terminal);
    ASSERT_GE(drawn.size(), 3u) << outcome.terminal;
    EXPECT_EQ(drawn[0], "gamatch-cli: seed 26 (repeat with --seed 26)");
    EXPECT_EQ(drawn[1].rfind("generation 0 of 40, best fitness 0.", 0), 0u) << drawn[1];
    EXPECT_EQ(drawn.back().rfind("generation 40 of 40, best fitness 0.", 0), 0u) << drawn.back();
    EXPECT_EQ(outcome.out.find("restarts:"), std::string::npos) << outcome.out;
}

TEST_F(GamatchCliRestartsTest, TheTraceNumbersEachPopulationAndEndsWithTheAnswer)
{
    const std::string trace = scratch + "/restarts.csv";
    std::vector<std::string> arguments = Robust;
    arguments.insert(arguments.end(), {"--trace", trace, "--json"});
    const CliOutcome outcome = runCli(arguments, scratch);
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
    const QJsonObject summary = QJsonDocument::fromJson(QByteArray::fromStdString(outcome.out)).object();
    EXPECT_EQ(summary["restarts"].toInt(), Restarts) << outcome.out;

    const std::vector<std::string> written = lines(readFile(trace));
    ASSERT_GE(written.size(), 3u);
    EXPECT_EQ(written.front().substr(written.front().rfind(',')), ",restart") << written.front();
    std::map<int, int> linesOfRestart;
    int previous = 0;
    for (std::size_t i = 1; i + 1 < written.size(); ++i) {
        const std::string &line = written[i];
        EXPECT_EQ(std::stoi(line.substr(0, line.find(','))), static_cast<int>(i) - 1) << "generations run on: " << line;
        const int restart = std::stoi(line.substr(line.rfind(',') + 1));
        EXPECT_TRUE(restart == previous || restart == previous + 1) << line;
        previous = restart;
        ++linesOfRestart[restart];
    }
    // Every population ran until it stalled, 15 generations without a better best.
    ASSERT_EQ(linesOfRestart.size(), static_cast<std::size_t>(Restarts + 1));
    for (const auto &[restart, count] : linesOfRestart)
        EXPECT_GE(count, 15) << "restart " << restart;
    // The answer, with the same fields and an empty restart: finished from every population.
    const std::string &last = written.back();
    EXPECT_EQ(last.rfind("answer,", 0), 0u) << last;
    EXPECT_EQ(last.back(), ',') << last;
    EXPECT_NE(last.find("," + QByteArray::number(summary["x"].toDouble(), 'g', 17).toStdString() + ","),
              std::string::npos)
        << last;
}

} // namespace
