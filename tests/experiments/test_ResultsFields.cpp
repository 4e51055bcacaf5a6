// What the results reader takes: only what a run can write, each field
// within its bounds, and the forms spreadsheets leave (a byte order mark,
// carriage returns, blank lines at the end) read as the file they came from.
#include "ResultsCsv.h"
#include "ResultsFields.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A line of a found run with a presence and its costs, as a batch writes it.
RunRecord foundRun()
{
    RunRecord record;
    record.setting = RunSetting{20, 0.8, 0.01};
    record.seed = 7;
    record.generations = 30;
    record.fitness = 0.95;
    record.placement = {395, 49, 411, 65, 1.5, 8.5};
    record.error = PlacementError{2.0, 0.25, -0.75, true};
    record.foundGeneration = 12;
    record.foundCost = RunCost{300, 0.001};
    record.evaluations = 620;
    record.presence = RunPresence{true, 0.97};
    record.bestFitnessSteps = {{0, 0.7}, {12, 0.95}};
    record.cpuSeconds = 0.002;
    record.wallSeconds = 0.003;
    return record;
}

// The file of `line` with field `column` (0 from the left) replaced by `value`.
std::string withField(std::size_t column, const std::string &value)
{
    std::vector<std::string> fields = splitFields(resultsLine(foundRun(), true), ',');
    fields.at(column) = value;
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i)
        line += (i > 0 ? "," : "") + fields[i];
    return std::string(ResultsHeaderWithPresence) + "\n" + line + "\n";
}

TEST(ResultsFields, ValuesNoRunCanWriteAreRefused)
{
    // Columns of the header with presence.
    constexpr std::size_t CrossRate = 1, MutationRate = 2, Fitness = 7, X = 8, Scale = 12, Angle = 13,
                          AngleError = 16, Steps = 21, Confidence = 23, FoundCpu = 24, Cpu = 25, Wall = 26;
    const struct {
        std::size_t column;
        const char *value;
        const char *error;
    } cases[] = {
        {CrossRate, "-0.1", "line 2: bad rate"},
        {CrossRate, "1.5", "line 2: bad rate"},
        {MutationRate, "0x1p-3", "line 2: bad rate"},
        {Fitness, "1.0000001", "line 2: bad fitness or placement"},
        {Fitness, "-0.5", "line 2: bad fitness or placement"},
        {X, "1e308", "line 2: bad fitness or placement"},
        {Scale, "-1", "line 2: bad fitness or placement"},
        {Angle, "181", "line 2: bad fitness or placement"},
        {AngleError, "nan", "line 2: bad errors or found"},
        {Steps, "0:0.7;12:1.5", "line 2: bad best_fitness_steps"},
        {Steps, "0:0x1p-1", "line 2: bad best_fitness_steps"},
        {Confidence, "1.01", "line 2: bad present or confidence"},
        {FoundCpu, "-0.001", "line 2: bad found_evaluations or found_cpu_s"},
        {Cpu, "1e308", "line 2: bad cpu_s or wall_s"},
        {Cpu, "-1", "line 2: bad cpu_s or wall_s"},
        {Cpu, "0x1p3", "line 2: bad cpu_s or wall_s"},
        {Cpu, "inf", "line 2: bad cpu_s or wall_s"},
        {Cpu, " 1", "line 2: bad cpu_s or wall_s"},
        {Cpu, "+1", "line 2: bad cpu_s or wall_s"},
        {Wall, "1e10", "line 2: bad cpu_s or wall_s"},
        {3, "+7", "line 2: bad seed"},
        {3, " 7", "line 2: bad seed"},
        {4, "2147483648", "line 2: bad generations"},
        {20, "-1", "line 2: bad evaluations"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(parseResults(withField(c.column, c.value)).error, c.error) << c.column << " = " << c.value;
    // The bounds themselves are taken.
    for (const auto &[column, value] : {std::pair{Cpu, "1e9"}, {Fitness, "1"}, {Angle, "-180"}, {CrossRate, "0"}})
        EXPECT_EQ(parseResults(withField(column, value)).error, "") << column << " = " << value;
}

TEST(ResultsFields, WhatSpreadsheetsLeaveReadAsTheFileTheyCameFrom)
{
    const std::string header = ResultsHeaderWithPresence;
    const std::string line = resultsLine(foundRun(), true);
    const std::string plain = header + "\n" + line + "\n" + line + "\n";
    const ResultsReadResult expected = parseResults(plain);
    ASSERT_EQ(expected.error, "");
    const struct {
        const char *name;
        std::string text;
    } cases[] = {
        {"one blank line at the end", plain + "\n"},
        {"blank lines at the end", plain + "\n\n\n"},
        {"carriage returns", header + "\r\n" + line + "\r\n" + line + "\r\n"},
        {"carriage returns and a blank line", header + "\r\n" + line + "\r\n" + line + "\r\n\r\n"},
        {"a byte order mark", std::string(Utf8ByteOrderMark) + plain},
        {"all of them", std::string(Utf8ByteOrderMark) + header + "\r\n" + line + "\r\n" + line + "\r\n\r\n"},
    };
    for (const auto &c : cases) {
        const ResultsReadResult read = parseResults(c.text);
        EXPECT_EQ(read.error, "") << c.name;
        ASSERT_EQ(read.records.size(), 2u) << c.name;
        EXPECT_EQ(resultsLine(read.records[1], true), line) << c.name;
    }
    // Only at the end: a blank line between runs may be a lost one.
    EXPECT_EQ(parseResults(header + "\n" + line + "\n\n" + line + "\n").error,
              "line 3: a blank line before the last run");
    EXPECT_EQ(parseResults("\n" + plain).error, NotAResultsFile);
    // A byte order mark counts before the header only.
    EXPECT_EQ(parseResults(header + "\n" + std::string(Utf8ByteOrderMark) + line + "\n").error,
              "line 2: bad population");
}

} // namespace
