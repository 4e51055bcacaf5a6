// merge through the real program on results of different searches and
// pictures: runs that cannot be compared are refused in one line, naming
// where they differ; shards of one search merge as before; files written
// before the results said what their runs measured still merge, and are
// said to be unchecked.
#include "CliProcess.h"
#include "TextFiles.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

class GamatchCliMergeMeasuredTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        scratch = makeScratchFolder();
        const std::string picture = std::string(GAMATCH_BENCHMARK_DIR) + "/pictures/camera.png";
        const std::string templ = std::string(GAMATCH_BENCHMARK_DIR) + "/templates/camera_clean.png";
        const std::vector<std::string> exact{"--generations", "2", "--quiet"};
        batch({"--seeds", "1-3"}, exact, "sad.csv");
        batch({"--seeds", "4-6"}, exact, "sad-more.csv");
        batch({"--seeds", "4-6", "--fitness", "ncc"}, exact, "ncc.csv");
        batch({"--seeds", "4-6", "--fitness", "ncc", "--mask"}, exact, "ncc-mask.csv");
        batch({"--seeds", "4-6", "--picture", picture}, exact, "picture.csv");
        batch({"--seeds", "4-6", "--template", templ}, exact, "template.csv");
    }
    static void TearDownTestSuite() { removeScratchFolder(scratch); }
    static std::string path(const std::string &name) { return scratch + "/" + name; }

    static void batch(std::vector<std::string> arguments, const std::vector<std::string> &common,
                      const std::string &results)
    {
        arguments.insert(arguments.end(), common.begin(), common.end());
        arguments.insert(arguments.end(), {"--results", path(results)});
        const CliOutcome outcome = runCli(arguments, scratch);
        ASSERT_EQ(outcome.exitCode, 0) << results << ": " << outcome.err;
    }

    static inline std::string scratch;
};

TEST_F(GamatchCliMergeMeasuredTest, RunsOfAnotherSearchOrOtherPicturesAreRefusedNamingTheDifference)
{
    const struct {
        const char *other;
        std::string difference;
    } cases[] = {
        {"ncc.csv", "the measure ncc, not sad"},
        {"picture.csv", "another picture: 640x480 with hash "},
        {"template.csv", "another template: "},
    };
    for (const auto &c : cases) {
        const CliOutcome outcome = runCli({"merge", path("sad.csv"), path(c.other), "--results", path("m.csv")}, scratch);
        EXPECT_EQ(outcome.exitCode, 1) << c.other;
        const std::string start = "gamatch-cli: merge: '" + path(c.other) + "' line 2: a run of another search than '"
            + path("sad.csv") + "' line 2: " + c.difference;
        EXPECT_EQ(outcome.err.substr(0, start.size()), start) << outcome.err;
        EXPECT_NE(outcome.err.find("; merge the runs of one search only\n"), std::string::npos) << outcome.err;
        EXPECT_EQ(outcome.out, "");
    }
    const CliOutcome components = runCli({"merge", path("ncc.csv"), path("ncc-mask.csv")}, scratch);
    EXPECT_EQ(components.exitCode, 1);
    EXPECT_NE(components.err.find(": the components mask, not none; "), std::string::npos) << components.err;
}

TEST_F(GamatchCliMergeMeasuredTest, ShardsOfOneSearchMergeAndOlderFilesMergeUnchecked)
{
    const CliOutcome shards = runCli({"merge", path("sad.csv"), path("sad-more.csv"), "--results", path("six.csv")}, scratch);
    EXPECT_EQ(shards.exitCode, 0) << shards.err;
    EXPECT_EQ(shards.err, "");
    EXPECT_EQ(lines(readFile(path("six.csv"))).size(), 7u);
    // As a batch wrote it before the results said what the runs measured.
    const std::vector<std::string> now = lines(readFile(path("sad-more.csv")));
    std::string older;
    for (const std::string &line : now) {
        std::vector<std::string> columns = fields(line);
        columns.erase(columns.end() - 12, columns.end() - 3);
        for (std::size_t i = 0; i < columns.size(); ++i)
            older += (i > 0 ? "," : "") + columns[i];
        older += '\n';
    }
    std::ofstream(path("older.csv"), std::ios::binary) << older;
    const CliOutcome mixed = runCli({"merge", path("sad.csv"), path("older.csv")}, scratch);
    EXPECT_EQ(mixed.exitCode, 0) << mixed.err;
    EXPECT_EQ(mixed.err, "gamatch-cli: merge: '" + path("older.csv")
                             + "' does not say which search and pictures its runs had: merged unchecked\n");
    // Alone, an older file merges to itself, byte for byte: this one and the one committed from before.
    for (const auto &[file, text] : {std::pair{path("older.csv"), older},
                                     std::pair{std::string(GAMATCH_EXPECTED_RESULTS),
                                               readFile(GAMATCH_EXPECTED_RESULTS)}}) {
        const CliOutcome alone = runCli({"merge", file, "--results", path("older-merged.csv")}, scratch);
        EXPECT_EQ(alone.exitCode, 0) << alone.err;
        EXPECT_EQ(alone.err, "");
        EXPECT_EQ(readFile(path("older-merged.csv")), text) << file;
    }
}

} // namespace
