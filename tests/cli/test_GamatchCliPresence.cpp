// What gamatch-cli says about presence, as a user reads it: the robust
// summary's presence line in place of a goal no run can reach, the JSON
// schema of the answer and its instances, and --truth absent in a batch and
// its results file. The combinations that mean nothing are refused with the
// others in test_GamatchCliAssumptions.
#include "CliProcess.h"
#include "TextFiles.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

const std::string Set = GAMATCH_BENCHMARK_DIR;
// The rocket's own template, and the coffee's: present and absent on the rocket picture.
const std::vector<std::string> Present = {"--picture", Set + "/pictures/rocket.png", "--template",
                                          Set + "/templates/rocket_bright.png", "--robust"};
const std::vector<std::string> Absent = {"--picture", Set + "/pictures/rocket.png", "--template",
                                         Set + "/templates/coffee_clean.png", "--robust"};

std::vector<std::string> with(std::vector<std::string> base, const std::vector<std::string> &more)
{
    base.insert(base.end(), more.begin(), more.end());
    return base;
}

class GamatchCliPresenceTest : public testing::Test {
protected:
    static void SetUpTestSuite() { scratch = makeScratchFolder(); }
    static void TearDownTestSuite() { removeScratchFolder(scratch); }
    static CliOutcome run(const std::vector<std::string> &arguments) { return runCli(arguments, scratch); }
    static inline std::string scratch;
};

TEST_F(GamatchCliPresenceTest, TheRobustSummarySaysWhetherTheTemplateIsThereInsteadOfAGoalNoRunReaches)
{
    const CliOutcome present = run(with(Present, {"--seed", "1"}));
    ASSERT_EQ(present.exitCode, 0) << present.err;
    EXPECT_EQ(present.out.find("goal:"), std::string::npos) << present.out;
    EXPECT_NE(present.out.find("presence:     present (confidence "), std::string::npos) << present.out;

    const CliOutcome absent = run(with(Absent, {"--seed", "1"}));
    ASSERT_EQ(absent.exitCode, 0) << absent.err;
    EXPECT_NE(absent.out.find("presence:     absent (confidence "), std::string::npos) << absent.out;
}

TEST_F(GamatchCliPresenceTest, TheJsonAnswerCarriesPresenceAndEveryInstanceInOneSchema)
{
    const CliOutcome outcome = run(with(Present, {"--seed", "1", "--instances", "3", "--json"}));
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
    const QJsonObject summary = QJsonDocument::fromJson(QByteArray::fromStdString(outcome.out)).object();
    ASSERT_TRUE(summary["present"].isBool()) << outcome.out;
    ASSERT_TRUE(summary["confidence"].isDouble());
    EXPECT_GE(summary["confidence"].toDouble(), 0.0);
    EXPECT_LE(summary["confidence"].toDouble(), 1.0);
    // The evidence the confidence was judged from, which the calibration tools read.
    const QJsonObject evidence = summary["presence_evidence"].toObject();
    const QStringList evidenceKeys{"above_chance", "log_correlation_z", "margin", "populations_agreeing",
                                   "template_information"};
    EXPECT_EQ(evidence.keys(), evidenceKeys);
    for (const QString &key : evidenceKeys)
        EXPECT_TRUE(evidence[key].isDouble()) << key.toStdString();
    const QJsonArray instances = summary["instances"].toArray();
    ASSERT_GE(instances.size(), 1);
    ASSERT_LE(instances.size(), 3);
    const QStringList numbers{"x", "y", "centre_x", "centre_y", "scale", "angle", "fitness", "confidence"};
    double previous = 2.0;
    for (qsizetype i = 0; i < instances.size(); ++i) {
        const QJsonObject instance = instances[i].toObject();
        EXPECT_EQ(instance.size(), numbers.size() + 1) << "no key besides the schema's";
        for (const QString &key : numbers)
            EXPECT_TRUE(instance[key].isDouble()) << key.toStdString();
        EXPECT_TRUE(instance["present"].isBool());
        EXPECT_EQ(instance["present"].toBool(), instance["confidence"].toDouble() >= 0.5);
        if (i > 0) {
            EXPECT_LE(instance["fitness"].toDouble(), previous) << "sorted by score after the answer";
            previous = instance["fitness"].toDouble();
        }
    }
    // The first instance is the answer the summary gives.
    const QJsonObject first = instances[0].toObject();
    for (const char *key : {"x", "y", "scale", "angle", "fitness", "confidence", "present"})
        EXPECT_EQ(first[key], summary[key]) << key;
}

// A run that ended before its last restart says so, in the summary and the
// JSON; asked for every restart, it makes them all.
TEST_F(GamatchCliPresenceTest, ARunEndedEarlyOnASureAnswerSaysSo)
{
    const CliOutcome text = run(with(Present, {"--seed", "1"}));
    ASSERT_EQ(text.exitCode, 0) << text.err;
    EXPECT_NE(text.out.find(", then the answer was sure\n"), std::string::npos) << text.out;
    for (const bool allRestarts : {false, true}) {
        std::vector<std::string> arguments{"--seed", "1", "--json"};
        if (allRestarts)
            arguments.push_back("--all-restarts");
        const CliOutcome outcome = run(with(Present, arguments));
        ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
        const QJsonObject summary = QJsonDocument::fromJson(QByteArray::fromStdString(outcome.out)).object();
        ASSERT_TRUE(summary["ended_sure"].isBool()) << outcome.out;
        EXPECT_EQ(summary["ended_sure"].toBool(), !allRestarts) << outcome.out;
        EXPECT_EQ(summary["restarts"].toInt() < summary["max_restarts"].toInt(), !allRestarts) << outcome.out;
    }
}

TEST_F(GamatchCliPresenceTest, WithoutInstancesTheJsonHasNoInstancesKey)
{
    const CliOutcome outcome = run(with(Present, {"--seed", "1", "--json"}));
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
    const QJsonObject summary = QJsonDocument::fromJson(QByteArray::fromStdString(outcome.out)).object();
    EXPECT_FALSE(summary.contains("instances"));
    EXPECT_TRUE(summary.contains("present"));
}

TEST_F(GamatchCliPresenceTest, ABatchWithTruthAbsentCountsARunFoundWhenItSaysAbsent)
{
    const std::string results = scratch + "/absent.csv";
    const CliOutcome outcome = run(with(Absent, {"--seeds", "1-2", "--jobs", "2", "--truth", "absent", "--quiet",
                                                 "--results", results, "--json"}));
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
    const std::vector<std::string> written = lines(readFile(results));
    ASSERT_EQ(written.size(), 3u);
    EXPECT_NE(written[0].find(",best_fitness_steps,present,confidence,measure,preset,components,picture,picture_size,"
                              "picture_hash,template,template_size,template_hash,found_cpu_s,cpu_s,wall_s"),
              std::string::npos)
        << written[0];
    const QJsonObject summary = QJsonDocument::fromJson(QByteArray::fromStdString(outcome.out)).object();
    const QJsonObject setting = summary["settings"].toArray()[0].toObject();
    const int present = setting["present"].toObject()["count"].toInt();
    EXPECT_EQ(setting["found"].toObject()["count"].toInt(), 2 - present) << "found is saying absent";
    for (std::size_t i = 1; i < written.size(); ++i) {
        // The errors are empty; found is whether the run said absent, its present the opposite.
        EXPECT_NE(written[i].find(",,,"), std::string::npos) << written[i];
        // A run finds absence only when it ends: saying absent cost its whole run.
        const std::vector<std::string> row = fields(written[i]);
        const bool found = row[17] == "1";
        EXPECT_EQ(row[19], found ? row[20] : "") << "found_evaluations: " << written[i];
        // found_cpu_s and cpu_s, before wall_s.
        EXPECT_EQ(row[row.size() - 3], found ? row[row.size() - 2] : "") << "found_cpu_s: " << written[i];
    }

    // merge reads such a file back to the same summary.
    const CliOutcome merged = run({"merge", results, "--json"});
    ASSERT_EQ(merged.exitCode, 0) << merged.err;
    EXPECT_EQ(QJsonDocument::fromJson(QByteArray::fromStdString(merged.out)).object()["settings"],
              summary["settings"]);
}

} // namespace

// The rocket's template lies at scale 1.88: searched up to 1.5 only, the
// answer sits on that end and both summaries say so and how to look further;
// searched over the standard range, neither does.
TEST_F(GamatchCliPresenceTest, AnAnswerOnTheEndOfTheRangeSaysToWidenIt)
{
    const std::string note = "the answer sits on the end of the range searched (scale 1.5 of 1 to 1.5): the template "
                             "may lie beyond it; widen the range to look there";
    const CliOutcome cut = run(with(Present, {"--seed", "1", "--scale-range", "1,1.5"}));
    ASSERT_EQ(cut.exitCode, 0) << cut.err;
    EXPECT_NE(cut.out.find("note:         " + note + "\n"), std::string::npos) << cut.out;
    const CliOutcome json = run(with(Present, {"--seed", "1", "--scale-range", "1,1.5", "--json"}));
    ASSERT_EQ(json.exitCode, 0) << json.err;
    EXPECT_EQ(QJsonDocument::fromJson(QByteArray::fromStdString(json.out)).object()["range_limit"].toString(),
              QString::fromStdString(note));

    const CliOutcome whole = run(with(Present, {"--seed", "1", "--json"}));
    ASSERT_EQ(whole.exitCode, 0) << whole.err;
    EXPECT_FALSE(QJsonDocument::fromJson(QByteArray::fromStdString(whole.out)).object().contains("range_limit"))
        << whole.out;
}
