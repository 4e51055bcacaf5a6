// What gamatch-cli says it assumed, as a user reads it: an option that
// would change nothing is refused in one line, an input it takes but that
// may not do what was meant is warned about in one line (even with --quiet),
// and a colour picture read from a file is said to be made gray, by the
// formula the search really uses.
#include "CliProcess.h"
#include "TextFiles.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

const std::string ColourFormula = "colour, made gray as round((R + G + B) / 3)";

class GamatchCliAssumptionsTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        scratch = makeScratchFolder();
        // A colour picture and its gray twin by the rounded mean of the channels.
        QImage colour(48, 40, QImage::Format_RGB32);
        QImage gray(48, 40, QImage::Format_RGB32);
        for (int y = 0; y < colour.height(); ++y)
            for (int x = 0; x < colour.width(); ++x) {
                const int r = (x * 37 + y * 11) % 256;
                const int g = (x * 5 + y * 53) % 256;
                const int b = (x * 91 + y * 7) % 256;
                colour.setPixel(x, y, qRgb(r, g, b));
                const int level = (r + g + b + 1) / 3;
                gray.setPixel(x, y, qRgb(level, level, level));
            }
        save(colour, "colour48x40.png");
        save(gray.convertToFormat(QImage::Format_Grayscale8), "gray48x40.png");
        save(gray.copy(8, 8, 16, 16), "opaque16.png");
        save(colour.copy(8, 8, 16, 16), "colour16.png");
        save(gray.scaled(64, 64), "big64.png");
        save(gray.scaled(16, 48), "tall16x48.png");
        QImage flat(16, 16, QImage::Format_RGB32);
        flat.fill(qRgb(90, 90, 90));
        save(flat, "flat16.png");
        // A template whose left half is transparent: --mask leaves it out.
        QImage masked = gray.copy(0, 0, 32, 32).convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < masked.height(); ++y)
            for (int x = 0; x < masked.width() / 2; ++x)
                masked.setPixel(x, y, qRgba(0, 0, 0, 0));
        save(masked, "masked32.png");
    }
    static void TearDownTestSuite() { removeScratchFolder(scratch); }

    static void save(const QImage &image, const std::string &name)
    {
        ASSERT_TRUE(image.save(QString::fromStdString(file(name)), "PNG")) << name;
    }
    static std::string file(const std::string &name) { return scratch + "/" + name; }
    static CliOutcome run(const std::vector<std::string> &arguments) { return runCli(arguments, scratch); }
    static inline std::string scratch;
};

// What the program says on standard error: `message` is the one line, with
// exit 2 a refusal, with exit 0 a warning before a run; empty, nothing at all.
struct SaidCase {
    const char *name;
    std::vector<std::string> arguments; // "@NAME" is a fixture file
    int exitCode;
    std::string message;
};

void PrintTo(const SaidCase &c, std::ostream *out)
{
    *out << c.name;
}

const std::string NeedsCorrelation = ": needs the correlation (--fitness ncc or --robust)";
const std::string NeedsRestarts =
    ": more than 1 needs restarts after stalls (--robust, or --restarts N with --stall N): each population gives "
    "one candidate";
const std::string ToleranceNeedsTruth =
    "--tolerance: needs --truth X,Y,SCALE,ANGLE, the placement it measures the errors against";
const std::string LargerTemplate = ") is larger than the picture (48 x 40): every placement lies partly outside the picture";
const std::string TooShortToShrink =
    ": the template's shorter side is under 24 pixels, too short to shrink: the search stays at full resolution";

class GamatchCliSays : public GamatchCliAssumptionsTest, public testing::WithParamInterface<SaidCase> {};

TEST_P(GamatchCliSays, OneLineForWhatWouldNotDoWhatWasMeant)
{
    std::vector<std::string> arguments;
    for (const std::string &argument : GetParam().arguments)
        arguments.push_back(argument.rfind('@', 0) == 0 ? file(argument.substr(1)) : argument);
    // Quiet, with a seed: nothing else is written to standard error.
    for (const char *quick : {"--seed", "1", "--generations", "2", "--quiet"})
        arguments.push_back(quick);
    const CliOutcome outcome = run(arguments);
    EXPECT_EQ(outcome.exitCode, GetParam().exitCode) << outcome.err;
    std::string expected;
    if (!GetParam().message.empty())
        expected = "gamatch-cli: " + GetParam().message + (GetParam().exitCode == 2 ? " (try --help)\n" : "\n");
    EXPECT_EQ(outcome.err, expected);
    // A warned run is still a run: its summary follows.
    EXPECT_EQ(outcome.out.empty(), GetParam().exitCode != 0) << outcome.out;
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, GamatchCliSays,
    testing::Values(
        // Refused: a part of the correlation without the correlation.
        SaidCase{"MaskWithoutTheCorrelation", {"--mask"}, 2, "--mask" + NeedsCorrelation},
        SaidCase{"RefineOnFinerDifferences", {"--bits", "12", "--refine"}, 2, "--refine" + NeedsCorrelation},
        SaidCase{"PyramidAlone", {"--pyramid"}, 2, "--pyramid" + NeedsCorrelation},
        SaidCase{"OcclusionWithTheDifferences", {"--fitness", "sad", "--occlusion"}, 2, "--occlusion" + NeedsCorrelation},
        SaidCase{"MatchBlurAlone", {"--match-blur"}, 2, "--match-blur" + NeedsCorrelation},
        SaidCase{"ColourWithTheDifferences", {"--colour"}, 2, "--colour" + NeedsCorrelation},
        SaidCase{"InstancesWithoutTheCorrelation", {"--instances", "2"}, 2, "--instances" + NeedsCorrelation},
        SaidCase{"TruthAbsentWithoutTheCorrelation", {"--truth", "absent", "--runs", "2"}, 2,
                 "--truth absent" + NeedsCorrelation + ", which judges presence"},
        SaidCase{"RobustBySums", {"--robust", "--fitness", "sad"}, 2,
                 "--fitness sad: contradicts --robust, which searches by the correlation"},
        // Colour asked for where there is none: searched gray, and said so.
        SaidCase{"ColourOnAGrayPicture",
                 {"--fitness", "ncc", "--colour", "--picture", "@gray48x40.png", "--template", "@colour16.png"}, 0,
                 "--colour: the picture holds no colour, so the correlation reads gray"},
        SaidCase{"ColourWithAGrayTemplate",
                 {"--robust", "--colour", "--picture", "@colour48x40.png", "--template", "@opaque16.png"}, 0,
                 "--colour: the template holds no colour, so the correlation reads gray"},
        // Refused: what only restarts or the pyramid give.
        SaidCase{"CandidatesWithoutThePyramid", {"--fitness", "ncc", "--candidates", "3"}, 2,
                 "--candidates: needs --pyramid or --robust"},
        SaidCase{"CandidatesWithoutRestarts", {"--fitness", "ncc", "--pyramid", "--candidates", "3"}, 2,
                 "--candidates" + NeedsRestarts},
        SaidCase{"InstancesWithoutRestarts", {"--fitness", "ncc", "--instances", "2"}, 2, "--instances" + NeedsRestarts},
        SaidCase{"InstancesWhenNoStallEverRestarts", {"--robust", "--stall", "0", "--instances", "2"}, 2,
                 "--instances" + NeedsRestarts},
        SaidCase{"RestartsWithoutAStall", {"--restarts", "4"}, 2,
                 "--restarts: needs --stall, the generations without progress after which a run restarts"},
        SaidCase{"NoInstances", {"--robust", "--instances", "0"}, 2, "--instances: '0' is not between 1 and 100"},
        // Refused: a tolerance with no placement to measure against.
        SaidCase{"ToleranceWithoutTruth", {"--tolerance", "1,0.1,1"}, 2, ToleranceNeedsTruth},
        SaidCase{"ToleranceAgainstAbsence", {"--robust", "--truth", "absent", "--tolerance", "1,0.1,1"}, 2,
                 ToleranceNeedsTruth},
        // Warned, and run: a template that cannot fit, by either side.
        SaidCase{"TemplateWiderAndHigher", {"--picture", "@colour48x40.png", "--template", "@big64.png"}, 0,
                 "the template (64 x 64" + LargerTemplate},
        SaidCase{"TemplateHigherOnly", {"--picture", "@gray48x40.png", "--template", "@tall16x48.png"}, 0,
                 "the template (16 x 48" + LargerTemplate},
        SaidCase{"TemplateLargerInABatch",
                 {"--picture", "@gray48x40.png", "--template", "@big64.png", "--runs", "2", "--jobs", "1"}, 0,
                 "the template (64 x 64" + LargerTemplate},
        // Warned: a component the template gives nothing to.
        SaidCase{"MaskWithNothingMasked", {"--fitness", "ncc", "--mask", "--template", "@opaque16.png"}, 0,
                 "--mask: the template has no pixel with alpha below 128, so nothing is masked"},
        SaidCase{"PyramidOnASmallTemplate", {"--fitness", "ncc", "--pyramid", "--template", "@opaque16.png"}, 0,
                 "--pyramid" + TooShortToShrink},
        SaidCase{"CandidatesOnASmallTemplate",
                 {"--robust", "--restarts", "1", "--candidates", "3", "--template", "@opaque16.png"}, 0,
                 "--candidates" + TooShortToShrink},
        SaidCase{"FlatTemplateWithTheCorrelation", {"--robust", "--template", "@flat16.png"}, 0,
                 "the template is flat (its unmasked pixels are all one gray level): the correlation finds nothing "
                 "to match anywhere"},
        // Taken without a word.
        SaidCase{"TheDefault", {}, 0, ""},
        // The sums of differences match a flat template to a flat area.
        SaidCase{"FlatTemplateByTheSums", {"--template", "@flat16.png"}, 0, ""},
        SaidCase{"TemplateAsLargeAsThePicture", {"--picture", "@gray48x40.png", "--template", "@gray48x40.png"}, 0, ""},
        SaidCase{"MaskThatMasks", {"--fitness", "ncc", "--mask", "--template", "@masked32.png"}, 0, ""},
        SaidCase{"RobustWithoutRestarts", {"--robust", "--stall", "0"}, 0, ""},
        SaidCase{"InstancesWithRestarts", {"--fitness", "ncc", "--restarts", "2", "--stall", "5", "--instances", "2"},
                 0, ""}),
    [](const testing::TestParamInfo<SaidCase> &info) { return info.param.name; });

TEST_F(GamatchCliAssumptionsTest, AColourFileIsSaidToBeMadeGrayByTheFormulaTheSearchUses)
{
    const std::vector<std::string> run1 = {"--seed", "4", "--generations", "5", "--template", file("opaque16.png")};
    std::vector<std::string> colour = run1;
    colour.insert(colour.end(), {"--picture", file("colour48x40.png"), "--trace", file("colour.csv")});
    std::vector<std::string> gray = run1;
    gray.insert(gray.end(), {"--picture", file("gray48x40.png"), "--trace", file("gray.csv")});

    const CliOutcome fromColour = run(colour);
    ASSERT_EQ(fromColour.exitCode, 0) << fromColour.err;
    EXPECT_NE(fromColour.out.find("\npicture:      " + ColourFormula + "\n"), std::string::npos) << fromColour.out;
    EXPECT_EQ(fromColour.out.find("template:"), std::string::npos) << "a gray template is used as it is";
    const CliOutcome fromGray = run(gray);
    ASSERT_EQ(fromGray.exitCode, 0) << fromGray.err;
    EXPECT_EQ(fromGray.out.find("picture:"), std::string::npos) << fromGray.out;
    // The picture made gray so is the picture the colour one was searched as.
    EXPECT_EQ(readFile(file("colour.csv")), readFile(file("gray.csv")));

    // The template is named when it is the colour one; --json gives the same as fields.
    const CliOutcome json = run({"--seed", "4", "--generations", "2", "--picture", file("gray48x40.png"), "--template",
                                 file("colour16.png"), "--json"});
    ASSERT_EQ(json.exitCode, 0) << json.err;
    const QJsonObject summary = QJsonDocument::fromJson(QByteArray::fromStdString(json.out)).object();
    EXPECT_EQ(summary["template_gray"].toString().toStdString(), ColourFormula);
    EXPECT_FALSE(summary.contains("picture_gray"));
}

// The stored picture is a colour photograph too, but every default run
// searches it: its summary stays as it always was.
TEST_F(GamatchCliAssumptionsTest, TheDefaultRunsSummaryKeepsItsLines)
{
    const CliOutcome outcome = run({"--seed", "18"});
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
    std::vector<std::string> labels;
    for (const std::string &line : lines(outcome.out))
        labels.push_back(line.substr(0, line.find(':') + 1));
    EXPECT_EQ(labels, (std::vector<std::string>{"seed:", "generations:", "goal:", "best fitness:", "placement:",
                                                "elapsed:"}))
        << outcome.out;
    const CliOutcome json = run({"--seed", "18", "--json"});
    const QJsonObject summary = QJsonDocument::fromJson(QByteArray::fromStdString(json.out)).object();
    EXPECT_FALSE(summary.contains("picture_gray") || summary.contains("template_gray") || summary.contains("restarts"));
}

} // namespace
