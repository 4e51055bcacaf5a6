// The correlation in colour through the real program: a template whose two
// colours have one gray is lost in gray and found with --colour, which the
// summary and the JSON say; a picture without colour is searched gray,
// exactly as without the option.
#include "CliProcess.h"
#include "PlacedPattern.h"

#include <QByteArray>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr int Side = 40;
const ContinuousPlacement Truth{71.0, 50.0, 1.25, 8.0};

class GamatchCliColourTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        scratch = makeScratchFolder();
        save(twoColourImage(200, 150, noisePattern), "picture.png");
        save(twoColourImage(Side, Side, placedFunction(Side, Side, Truth, noisePattern)), "template.png");
        save(grayImage(200, 150, noisePattern), "gray.png");
        save(placedTemplate(Side, Truth, noisePattern), "grayTemplate.png");
    }
    static void TearDownTestSuite() { removeScratchFolder(scratch); }

    static void save(const QImage &image, const std::string &name)
    {
        ASSERT_TRUE(image.save(QString::fromStdString(file(name)), "PNG")) << name;
    }
    static std::string file(const std::string &name) { return scratch + "/" + name; }
    static CliOutcome run(const std::string &picture, const std::string &templ, std::vector<std::string> more)
    {
        std::vector<std::string> arguments{"--picture", file(picture), "--template", file(templ), "--robust",
                                           "--seed", "1", "--quiet"};
        arguments.insert(arguments.end(), more.begin(), more.end());
        return runCli(arguments, scratch);
    }
    static QJsonObject json(const CliOutcome &outcome)
    {
        return QJsonDocument::fromJson(QByteArray::fromStdString(outcome.out)).object();
    }
    static inline std::string scratch;
};

TEST_F(GamatchCliColourTest, ColourFindsATemplateWhoseColoursHaveOneGray)
{
    const CliOutcome colour = run("picture.png", "template.png", {"--colour", "--json"});
    ASSERT_EQ(colour.exitCode, 0) << colour.err;
    EXPECT_EQ(colour.err, "");
    const QJsonObject found = json(colour);
    EXPECT_TRUE(found["colour"].toBool()) << colour.out;
    EXPECT_TRUE(found["present"].toBool()) << colour.out;
    const double centreX = Truth.x + Side / 2.0;
    const double centreY = Truth.y + Side / 2.0;
    EXPECT_LT(std::hypot(found["centre_x"].toDouble() - centreX, found["centre_y"].toDouble() - centreY), 1.0)
        << colour.out;
    EXPECT_NEAR(found["scale"].toDouble(), Truth.scale, 0.02) << colour.out;

    // In gray the template is one flat level: said so, and judged absent.
    const CliOutcome gray = run("picture.png", "template.png", {"--json"});
    ASSERT_EQ(gray.exitCode, 0) << gray.err;
    EXPECT_NE(gray.err.find("the template is flat"), std::string::npos) << gray.err;
    EXPECT_FALSE(json(gray).contains("colour"));
    EXPECT_FALSE(json(gray)["present"].toBool()) << gray.out;
}

TEST_F(GamatchCliColourTest, TheSummarySaysTheChannelsWereCorrelated)
{
    const CliOutcome colour = run("picture.png", "template.png", {"--colour"});
    ASSERT_EQ(colour.exitCode, 0) << colour.err;
    const std::string read = "colour, its red, green and blue channels correlated (--colour)\n";
    EXPECT_NE(colour.out.find("\npicture:      " + read), std::string::npos) << colour.out;
    EXPECT_NE(colour.out.find("\ntemplate:     " + read), std::string::npos) << colour.out;
    const CliOutcome gray = run("picture.png", "template.png", {});
    EXPECT_NE(gray.out.find("\npicture:      colour, made gray as round((R + G + B) / 3)\n"), std::string::npos)
        << gray.out;
}

// Gray pictures hold no colour to read: the run is the gray one, answer and
// evaluations alike, with one line that says so.
TEST_F(GamatchCliColourTest, WithoutColourToReadTheRunIsTheGrayOne)
{
    for (const auto &[picture, templ] : {std::pair{"gray.png", "grayTemplate.png"}, std::pair{"gray.png", "template.png"},
                                         std::pair{"picture.png", "grayTemplate.png"}}) {
        const CliOutcome asked = run(picture, templ, {"--colour", "--json"});
        const CliOutcome plain = run(picture, templ, {"--json"});
        ASSERT_EQ(asked.exitCode, 0) << asked.err;
        EXPECT_NE(asked.err.find("--colour: the "), std::string::npos) << asked.err;
        EXPECT_NE(asked.err.find(" holds no colour, so the correlation reads gray"), std::string::npos) << asked.err;
        QJsonObject askedSummary = json(asked);
        QJsonObject plainSummary = json(plain);
        for (const char *timed : {"cpu_s", "wall_s"}) {
            askedSummary.remove(timed);
            plainSummary.remove(timed);
        }
        EXPECT_EQ(askedSummary, plainSummary) << picture << " " << templ;
    }
}

} // namespace
