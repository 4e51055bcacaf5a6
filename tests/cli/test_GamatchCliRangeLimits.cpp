// An answer at an end of the poses searched, through the real program: the
// summary's limits line, the JSON's range_limits and range_note, and a run
// over many pictures' lines; an answer inside the range adds nothing.
#include "CliProcess.h"
#include "TextFiles.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

const std::string Set = GAMATCH_BENCHMARK_DIR;
// The astronaut's template lies at scale 1.041, angle +13.75 degrees.
const std::vector<std::string> Astronaut = {"--picture", Set + "/pictures/astronaut.png", "--template",
                                            Set + "/templates/astronaut_clean.png", "--robust", "--seed", "1"};

std::vector<std::string> with(std::vector<std::string> base, const std::vector<std::string> &more)
{
    base.insert(base.end(), more.begin(), more.end());
    return base;
}

QJsonObject json(const std::string &text)
{
    return QJsonDocument::fromJson(QByteArray::fromStdString(text)).object();
}

class GamatchCliRangeLimitsTest : public testing::Test {
protected:
    static void SetUpTestSuite() { scratch = makeScratchFolder(); }
    static void TearDownTestSuite() { removeScratchFolder(scratch); }
    static CliOutcome run(const std::vector<std::string> &arguments) { return runCli(arguments, scratch); }
    static inline std::string scratch;
};

TEST_F(GamatchCliRangeLimitsTest, ARangeThatCutsTheTrueTurnOrScaleOffSaysWhichEndAndWhatToTry)
{
    struct Case {
        std::vector<std::string> range;
        const char *end; // nullptr: inside the range
        const char *note;
    };
    const Case cases[] = {
        {{}, nullptr, nullptr},
        {{"--angle-range", "-15,12"}, "angle_max",
         "the angle lies at the range's end, +12 degrees: try --angle-range -15,39"},
        {{"--angle-range", "15,40"}, "angle_min",
         "the angle lies at the range's end, +15 degrees: try --angle-range -10,40"},
        {{"--scale-range", "1.1,2"}, "scale_min", "the scale lies at the range's end, 1.1: try --scale-range 0.55,2"},
        {{"--scale-range", "0.5,1"}, "scale_max", "the scale lies at the range's end, 1: try --scale-range 0.5,2"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.end ? c.end : "inside");
        const CliOutcome text = run(with(Astronaut, c.range));
        ASSERT_EQ(text.exitCode, 0) << text.err;
        const CliOutcome summary = run(with(with(Astronaut, c.range), {"--json"}));
        ASSERT_EQ(summary.exitCode, 0) << summary.err;
        const QJsonObject answer = json(summary.out);
        if (c.end == nullptr) {
            EXPECT_EQ(text.out.find("limits:"), std::string::npos) << text.out;
            EXPECT_FALSE(answer.contains("range_limits")) << summary.out;
            EXPECT_FALSE(answer.contains("range_note")) << summary.out;
            continue;
        }
        EXPECT_NE(text.out.find(std::string("\nlimits:       ") + c.note + "\n"), std::string::npos) << text.out;
        EXPECT_EQ(answer["range_limits"], QJsonArray{c.end}) << summary.out;
        EXPECT_EQ(answer["range_note"].toString().toStdString(), c.note);
    }
}

TEST_F(GamatchCliRangeLimitsTest, EachInstanceAtAnEndSaysSoInTheSummaryAndItsJson)
{
    const std::vector<std::string> instances = with(Astronaut, {"--angle-range", "-15,12", "--instances", "2"});
    const CliOutcome text = run(instances);
    ASSERT_EQ(text.exitCode, 0) << text.err;
    const QJsonArray listed = json(run(with(instances, {"--json"})).out)["instances"].toArray();
    ASSERT_EQ(listed.size(), 2);
    EXPECT_EQ(listed[0].toObject()["range_limits"], QJsonArray{"angle_max"}) << "the answer's own";
    for (qsizetype i = 1; i < listed.size(); ++i) {
        const QJsonObject instance = listed[i].toObject();
        const std::string line = "\nlimits:       instance " + std::to_string(i + 1) + ": ";
        EXPECT_EQ(text.out.find(line) != std::string::npos, instance.contains("range_note")) << text.out;
        if (instance.contains("range_note")) {
            EXPECT_NE(text.out.find(line + instance["range_note"].toString().toStdString() + "\n"),
                      std::string::npos)
                << text.out;
        }
    }
}

TEST_F(GamatchCliRangeLimitsTest, ManyPicturesGiveTheNoteOnTheirLinesAndJsonLines)
{
    // Two copies of the picture: one alone is a single run.
    const std::string picture = scratch + "/a.png";
    for (const std::string &copy : {picture, scratch + "/b.png"})
        std::filesystem::copy_file(Set + "/pictures/astronaut.png", copy,
                                   std::filesystem::copy_options::overwrite_existing);
    const std::vector<std::string> folder = {picture,         scratch + "/b.png", "--template",
                                             Set + "/templates/astronaut_clean.png", "--robust", "--seed", "1",
                                             "--quiet",       "--angle-range", "-15,12"};
    const std::string note = "the angle lies at the range's end, +12 degrees: try --angle-range -15,39";
    const CliOutcome text = run(folder);
    ASSERT_EQ(text.exitCode, 0) << text.err;
    const std::vector<std::string> out = lines(text.out);
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out[0].rfind(picture + ": present", 0), 0u) << out[0];
    EXPECT_TRUE(out[0].ends_with("; " + note)) << out[0];

    const CliOutcome jsonLines = run(with(folder, {"--json"}));
    ASSERT_EQ(jsonLines.exitCode, 0) << jsonLines.err;
    const QJsonObject line = json(lines(jsonLines.out).at(0));
    EXPECT_EQ(line["range_limits"], QJsonArray{"angle_max"}) << jsonLines.out;
    EXPECT_EQ(line["range_note"].toString().toStdString(), note);
    EXPECT_EQ(line["instances"].toArray()[0].toObject()["range_note"], line["range_note"]);
}

} // namespace
