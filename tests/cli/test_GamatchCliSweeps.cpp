// Sweeps and merge's judgement through the real program: a robust option
// swept over a list runs each setting as its single run would, and merge
// judges stored runs against another tolerance or truth without running
// them again, reading the results files of earlier versions too.
#include "CliProcess.h"
#include "KnownErrorsResults.h"
#include "TextFiles.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Namespace constants in one file are built in the order they are written, so this has to stay
// above Astronaut, which concatenates it while being built itself.
const std::string Benchmark = GAMATCH_BENCHMARK_DIR;
const std::vector<std::string> Astronaut{"--picture", Benchmark + "/pictures/astronaut.png", "--template",
                                         Benchmark + "/templates/astronaut_clean.png"};

// The first list comes in by value, so adding to it leaves shared lists such as Astronaut as they
// were. Calls can be nested to chain several groups of options, and the options in more end up
// last on the command line.
std::vector<std::string> joined(std::vector<std::string> arguments, const std::vector<std::string> &more)
{
    arguments.insert(arguments.end(), more.begin(), more.end());
    return arguments;
}

// Text that isn't a JSON object gives an empty object, in which each lookup reads as 0, false or
// an empty array. That's why the callers assert the exit code before they look at values.
QJsonObject json(const std::string &text)
{
    return QJsonDocument::fromJson(QByteArray::fromStdString(text)).object();
}

// The runs found in a merged batch's JSON summary, over all settings.
int foundRuns(const QJsonObject &summary)
{
    int found = 0;
    for (const QJsonValue &setting : summary["settings"].toArray())
        found += setting.toObject()["found"].toObject()["count"].toInt();
    return found;
}

// One scratch folder serves all tests of the suite, and merged.csv and judged.csv are each written
// by two of them. A test must therefore have the program write a file before reading it, and
// counts on --results replacing what was there.
class GamatchCliSweepsTest : public testing::Test {
protected:
    static void SetUpTestSuite() { scratch = makeScratchFolder(); }
    static void TearDownTestSuite() { removeScratchFolder(scratch); }
    static std::string path(const std::string &name) { return scratch + "/" + name; }
    static std::string written(const std::string &name, const std::string &text)
    {
        // The stream is a temporary that closes at the end of this statement, so the text is on
        // disk before the path is returned and a program is started on it.
        std::ofstream(path(name), std::ios::binary) << text;
        return path(name);
    }

    static inline std::string scratch;
};

TEST_F(GamatchCliSweepsTest, ARobustSweepRunsEverySettingInOrderEachAsItsSingleRun)
{
    // Both lists are given in descending order and two jobs share the work, so neither the order
    // given nor the order of finishing explains the ascending rows expected below. Two restart
    // counts times two seeds make four runs, five lines with the header.
    const CliOutcome batch = runCli(joined(Astronaut, {"--robust", "--restarts", "2,1", "--seeds", "2,1", "--jobs",
                                                       "2", "--quiet", "--results", path("sweep.csv")}),
                                    scratch);
    ASSERT_EQ(batch.exitCode, 0) << batch.err;
    EXPECT_NE(batch.out.find("mutation  restarts  runs"), std::string::npos) << batch.out;
    const std::vector<std::string> results = lines(readFile(path("sweep.csv")));
    ASSERT_EQ(results.size(), 5u);
    // The swept option puts restarts at index 3 and moves seed to 4. The fixed indexes used below
    // for generations, fitness and the placement rest on this header.
    EXPECT_EQ(results[0].rfind("population,cross_rate,mutation_rate,restarts,seed,", 0), 0u) << results[0];
    // Settings are the outer loop and seeds the inner one: both seeds of restarts 1 come before
    // those of restarts 2.
    const char *const order[][2] = {{"1", "1"}, {"1", "2"}, {"2", "1"}, {"2", "2"}};
    for (std::size_t i = 1; i < results.size(); ++i) {
        const std::vector<std::string> line = fields(results[i]);
        SCOPED_TRACE(results[i]);
        ASSERT_EQ(line.size(), fields(results[0]).size());
        EXPECT_EQ(line[3], order[i - 1][0]);
        EXPECT_EQ(line[4], order[i - 1][1]);
        const CliOutcome single =
            runCli(joined(Astronaut, {"--robust", "--restarts", line[3], "--seed", line[4], "--json"}), scratch);
        ASSERT_EQ(single.exitCode, 0) << single.err;
        const QJsonObject run = json(single.out);
        EXPECT_EQ(run["generations"].toInt(), std::stoi(line[5]));
        // Doubles are compared without a tolerance here and below. That works only while the CSV
        // and the JSON both print enough digits to read back as the same value.
        EXPECT_EQ(run["fitness"].toDouble(), std::stod(line[8]));
        EXPECT_EQ(run["x"].toDouble(), std::stod(line[9]));
        EXPECT_EQ(run["y"].toDouble(), std::stod(line[10]));
        EXPECT_EQ(run["scale"].toDouble(), std::stod(line[13]));
        EXPECT_EQ(run["angle"].toDouble(), std::stod(line[14]));
        EXPECT_EQ(run["confidence"].toDouble(), std::stod(line[column(results[0], "confidence")]));
    }

    // Judged again as absent, with the second run made to say absent: a
    // run is found when it said absent.
    std::string edited = results[0] + "\n";
    for (std::size_t i = 1; i < results.size(); ++i) {
        std::vector<std::string> line = fields(results[i]);
        // Row 2, restarts 1 with seed 2, is the one made to say absent. The other three say
        // present, so judging against absent must find exactly one run.
        line[column(results[0], "present")] = i == 2 ? "0" : "1";
        for (std::size_t f = 0; f < line.size(); ++f)
            edited += line[f] + (f + 1 < line.size() ? "," : "\n");
    }
    const CliOutcome absent = runCli(
        {"merge", written("said.csv", edited), "--truth", "absent", "--json", "--results", path("absent.csv")},
        scratch);
    ASSERT_EQ(absent.exitCode, 0) << absent.err;
    EXPECT_EQ(foundRuns(json(absent.out)), 1);
    const std::vector<std::string> judged = lines(readFile(path("absent.csv")));
    ASSERT_EQ(judged.size(), 5u);
    EXPECT_EQ(fields(judged[2])[column(judged[0], "found")], "1");
    EXPECT_EQ(fields(judged[2])[column(judged[0], "centre_error_px")], "") << "no placement error against absent";
}

// A sweep of pose ranges: a column for the option given, each setting run
// as its single run would be, whose summary names the poses only when they
// are not the default, and a file merge reads back as it was written.
TEST_F(GamatchCliSweepsTest, ASweepOfAngleRangesHasItsColumnAndEachRunNamesOnlyOtherPoses)
{
    // A colon separates the ranges because the comma already separates the ends of one. The narrow
    // range is given first, yet both the settings and the rows are expected with -180 to 180
    // first.
    const CliOutcome batch =
        runCli(joined(Astronaut, {"--robust", "--restarts", "1", "--angle-range", "-15,15:-180,180", "--seeds", "3",
                                  "--quiet", "--json", "--results", path("angles.csv")}),
               scratch);
    ASSERT_EQ(batch.exitCode, 0) << batch.err;
    const QJsonArray settings = json(batch.out)["settings"].toArray();
    ASSERT_EQ(settings.size(), 2);
    EXPECT_EQ(settings[0].toObject()["angle_range"].toArray(), (QJsonArray{-180, 180}));
    EXPECT_EQ(settings[1].toObject()["angle_range"].toArray(), (QJsonArray{-15, 15}));
    const std::vector<std::string> results = lines(readFile(path("angles.csv")));
    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(results[0].rfind("population,cross_rate,mutation_rate,restarts,angle_range,seed,", 0), 0u) << results[0];
    // The same range in its two spellings: the column's, where a comma would split the CSV field,
    // and the option's.
    const char *const ranges[][2] = {{"-180..180", "-180,180"}, {"-15..15", "-15,15"}};
    for (std::size_t i = 1; i < results.size(); ++i) {
        const std::vector<std::string> line = fields(results[i]);
        SCOPED_TRACE(results[i]);
        ASSERT_EQ(line[4], ranges[i - 1][0]);
        const CliOutcome single = runCli(
            joined(Astronaut, {"--robust", "--restarts", "1", "--angle-range", ranges[i - 1][1], "--seed", "3", "--json"}),
            scratch);
        ASSERT_EQ(single.exitCode, 0) << single.err;
        const QJsonObject run = json(single.out);
        EXPECT_EQ(run["x"].toDouble(), std::stod(line[column(results[0], "x")]));
        EXPECT_EQ(run["angle"].toDouble(), std::stod(line[column(results[0], "angle")]));
        EXPECT_FALSE(run.contains("scale_range"));
        // Row 1 is the -180..180 setting. Row 2 passes -15,15 explicitly and still gets no
        // angle_range key, because what counts is whether the value differs from the default, not
        // whether the option was given.
        EXPECT_EQ(run.contains("angle_range"), i == 1);
        if (i == 1) {
            EXPECT_EQ(run["angle_range"].toArray(), (QJsonArray{-180, 180}));
        }
    }
    const CliOutcome merged = runCli({"merge", path("angles.csv"), "--results", path("merged.csv")}, scratch);
    ASSERT_EQ(merged.exitCode, 0) << merged.err;
    // Whole texts are compared, so row order, number formatting and even the timing columns have
    // to survive being read and written again.
    EXPECT_EQ(readFile(path("merged.csv")), readFile(path("angles.csv")));
}

// The found string holds one character per stored run in file order, so "1100" means the first two
// runs are found. foundGenerations runs parallel to it, with an empty string where the file gives
// no generation.
struct JudgedCase {
    const char *name;
    std::vector<std::string> options;
    std::string found; // the found column, run by run
    std::vector<std::string> foundGenerations;
};

// A new judgement leaves found_generation empty even for found runs: the stored placement is the
// final one and can't tell when the search first came within other limits.
const std::vector<std::string> Unknown{"", "", "", ""};

TEST_F(GamatchCliSweepsTest, MergeJudgesTheStoredPlacementsAgainWithoutRunningThem)
{
    const std::string fixture = written("known.csv", KnownErrorsResults);
    // Between the second and third cases the centre limit falls from 5 to 2, which drops the
    // second and third runs, while the scale limit rises from 0.05 to 0.1, which alone can let the
    // fourth in: "1110" becomes "1001".
    const JudgedCase cases[] = {
        {"as stored", {}, "1100", {"4", "7", "", ""}},
        {"a wider centre", {"--tolerance", "5,0.05,1.5"}, "1110", Unknown},
        {"a narrower centre and a wider scale", {"--tolerance", "2,0.1,1.5"}, "1001", Unknown},
        {"the truth 4 px to the right", {"--truth", "104,50,1.2,4.5"}, "1110", Unknown},
        {"that truth, narrower", {"--truth", "104,50,1.2,4.5", "--tolerance", "2,0.05,1.5"}, "0110", Unknown},
    };
    for (const JudgedCase &c : cases) {
        SCOPED_TRACE(c.name);
        const CliOutcome merged =
            runCli(joined({"merge", fixture, "--json", "--results", path("judged.csv")}, c.options), scratch);
        ASSERT_EQ(merged.exitCode, 0) << merged.err;
        std::string found;
        std::vector<std::string> generations;
        const std::vector<std::string> judged = lines(readFile(path("judged.csv")));
        for (std::size_t i = 1; i < judged.size(); ++i) {
            // No option column is in this fixture, so found is at 17 and found_generation at 18. A
            // column such as max_generations would move both up by one.
            found += fields(judged[i])[17];
            generations.push_back(fields(judged[i])[18]);
        }
        EXPECT_EQ(found, c.found);
        EXPECT_EQ(generations, c.foundGenerations);
        // The JSON summary must count as many found runs as the CSV marks, so the two outputs
        // can't disagree about a judgement.
        EXPECT_EQ(foundRuns(json(merged.out)), std::count(found.begin(), found.end(), '1'));
    }
}

TEST_F(GamatchCliSweepsTest, MergeWithAnotherTruthGivesWhatTheBatchWouldHaveGiven)
{
    // The same seeds and limit are run twice under different truths, then the first file is judged
    // by the second truth. The results can agree only if the truth given to a batch has no
    // influence on the search itself.
    const std::vector<std::string> batch{"--seeds", "1-6", "--generations", "100", "--quiet"};
    const std::vector<std::string> truth{"--truth", "395,48,1.2352941176470589,8.5294117647058822", "--tolerance",
                                         "6,0.1,3"};
    // This truth is 2 px and 1 px away from the second one and differs in scale and angle too, so
    // the stored centre errors have to be worked out anew to match.
    ASSERT_EQ(runCli(joined(batch, {"--truth", "393,49,1.2588,9.12", "--results", path("first.csv")}), scratch)
                  .exitCode,
              0);
    ASSERT_EQ(runCli(joined(joined(batch, truth), {"--results", path("truth.csv")}), scratch).exitCode, 0);
    const CliOutcome merged =
        runCli(joined(joined({"merge", path("first.csv")}, truth), {"--results", path("judged.csv")}), scratch);
    ASSERT_EQ(merged.exitCode, 0) << merged.err;
    // Every column but found_generation, which no file can say, and the timing.
    auto judgement = [](const std::string &text) {
        std::vector<std::vector<std::string>> kept;
        for (const std::string &line : lines(text)) {
            std::vector<std::string> columns = fields(line);
            // The timing columns, and what the stored runs cannot tell again:
            // found_generation and found_evaluations, after the max_generations column.
            columns.resize(columns.size() - 3);
            // The end of the range is excluded, so exactly columns 19 and 20 go. The header line
            // passes through the same cuts, which means column names are compared along with the
            // values.
            columns.erase(columns.begin() + 19, columns.begin() + 21);
            kept.push_back(columns);
        }
        return kept;
    };
    EXPECT_EQ(judgement(readFile(path("judged.csv"))), judgement(readFile(path("truth.csv"))));
    EXPECT_NE(readFile(path("truth.csv")).find(",1,"), std::string::npos) << "some runs are found";
}

TEST_F(GamatchCliSweepsTest, MergeRefusesAJudgementTheStoredRunsCannotTake)
{
    const std::string fixture = written("refused.csv", KnownErrorsResults);
    // The first sweep's file accepts this same option because its robust runs recorded whether
    // they saw the template. Here the refusal names the first run lacking that answer, and nothing
    // may reach standard output.
    const CliOutcome absent = runCli({"merge", fixture, "--truth", "absent"}, scratch);
    EXPECT_EQ(absent.exitCode, 2);
    EXPECT_EQ(absent.err,
              "gamatch-cli: merge: --truth absent: the run of seed 1 did not judge presence (only the correlation "
              "does)\n");
    EXPECT_EQ(absent.out, "");
}

TEST_F(GamatchCliSweepsTest, ResultsFilesOfEarlierVersionsStillMergeAsTheyWere)
{
    // The fixture has the header batches wrote before any option but the
    // population and the rates had a column.
    const std::string earlier = written("earlier.csv", KnownErrorsResults);
    // With neither --truth nor --tolerance given, merge must carry the stored verdicts over
    // instead of judging again.
    const CliOutcome merged = runCli({"merge", earlier, "--results", path("merged.csv")}, scratch);
    ASSERT_EQ(merged.exitCode, 0) << merged.err;
    // As they were, with the columns of what finding cost added empty.
    std::string expected;
    for (const std::string &line : lines(KnownErrorsResults)) {
        std::vector<std::string> columns = fields(line);
        const bool header = columns[0] == "population";
        // Three columns are new: found_cpu_s goes before the last two, and found_evaluations with
        // evaluations directly after found_generation at index 18. Data rows get empty fields,
        // since a zero would claim a cost that was never measured.
        columns.insert(columns.end() - 2, header ? "found_cpu_s" : "");
        columns.insert(columns.begin() + 19, {header ? "found_evaluations" : "", header ? "evaluations" : ""});
        for (std::size_t i = 0; i < columns.size(); ++i)
            expected += (i > 0 ? "," : "") + columns[i];
        expected += '\n';
    }
    EXPECT_EQ(readFile(path("merged.csv")), expected);
}

} // namespace
