// Many pictures in one run, through the real program: a folder of small
// pictures with the template, without it and one that cannot be read, in
// text, JSON Lines and CSV; each picture's answer is its single run's; the
// shards of a run merged equal the whole run; a kill keeps every picture
// finished.
#include "CliProcess.h"
#include "TextFiles.h"

#include <QByteArray>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>

namespace {

const std::string DataDir = GAMATCH_DATA_DIR;

// Noise from a small generator: a background the template matches nowhere.
QImage noisePicture(int width, int height, std::uint32_t seed)
{
    QImage picture(width, height, QImage::Format_Grayscale8);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            seed = seed * 1664525u + 1013904223u;
            picture.scanLine(y)[x] = static_cast<uchar>(seed >> 24);
        }
    return picture;
}

void paste(QImage &picture, const QImage &templ, int left, int top)
{
    const QImage gray = templ.convertToFormat(QImage::Format_Grayscale8);
    for (int y = 0; y < gray.height(); ++y)
        for (int x = 0; x < gray.width(); ++x)
            picture.scanLine(top + y)[left + x] = gray.constScanLine(y)[x];
}

struct FolderPicture {
    std::string name;
    bool holdsTemplate;
};

// In the order a folder lists them.
const std::vector<FolderPicture> Pictures{{"a.png", true},  {"b.png", false}, {"c.png", true},
                                          {"d.png", false}, {"e.png", true},  {"f.png", false}};
const std::string Unreadable = "0broken.png"; // sorts first

QJsonObject json(const std::string &text)
{
    return QJsonDocument::fromJson(QByteArray::fromStdString(text)).object();
}

std::string jsonText(const QJsonValue &value)
{
    return QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact).toStdString();
}

// A results row without its timing columns, which no two runs share.
std::string withoutTiming(const std::string &row)
{
    return row.substr(0, row.rfind(',', row.rfind(',') - 1));
}

class GamatchCliFolderTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        scratch = makeScratchFolder();
        mkdir(path("pictures").c_str(), 0755);
        const QImage templ(QString::fromStdString(DataDir + "/template.bmp"));
        for (std::size_t i = 0; i < Pictures.size(); ++i) {
            QImage picture = noisePicture(160, 120, static_cast<std::uint32_t>(i + 1));
            if (Pictures[i].holdsTemplate)
                paste(picture, templ, 20 + 15 * static_cast<int>(i), 30 + 5 * static_cast<int>(i));
            picture.save(QString::fromStdString(path("pictures/" + Pictures[i].name)));
        }
        std::ofstream(path("pictures/" + Unreadable)) << "no picture at all\n";
        // Not a picture by its name: a folder run leaves it out.
        std::ofstream(path("pictures/notes.txt")) << "taken on a Tuesday\n";
    }
    static void TearDownTestSuite() { removeScratchFolder(scratch); }
    static std::string path(const std::string &name) { return scratch + "/" + name; }

    static std::vector<std::string> folderRun(const std::vector<std::string> &more)
    {
        std::vector<std::string> arguments{
            path("pictures"), "--template", DataDir + "/template.bmp", "--robust", "--seed", "7", "--quiet"};
        arguments.insert(arguments.end(), more.begin(), more.end());
        return arguments;
    }

    static inline std::string scratch;
};

// The tests whose runs search on several threads, run again under ThreadSanitizer.
using GamatchCliFolderThreadsTest = GamatchCliFolderTest;

TEST_F(GamatchCliFolderThreadsTest, TextGivesALinePerPictureInOrderAndTheSummaryCountsTheUnreadable)
{
    const CliOutcome outcome = runCli(folderRun({"--jobs", "3"}), scratch);
    EXPECT_EQ(outcome.exitCode, 3) << "some pictures could not be read";
    const std::vector<std::string> out = lines(outcome.out);
    ASSERT_EQ(out.size(), Pictures.size() + 1 + 4) << outcome.out;
    EXPECT_EQ(out[0].rfind(path("pictures/" + Unreadable) + ": not read: cannot decode the image", 0), 0u) << out[0];
    for (std::size_t i = 0; i < Pictures.size(); ++i) {
        SCOPED_TRACE(out[i + 1]);
        const std::string start
            = path("pictures/" + Pictures[i].name) + (Pictures[i].holdsTemplate ? ": present" : ": absent");
        EXPECT_EQ(out[i + 1].rfind(start, 0), 0u);
        EXPECT_NE(out[i + 1].find("shift x"), std::string::npos);
    }
    EXPECT_EQ(out[Pictures.size() + 1], "pictures:     6 searched of 7, 3 present, 3 absent, 1 not read");
    EXPECT_EQ(out[Pictures.size() + 2].rfind("not read:     " + path("pictures/" + Unreadable), 0), 0u);
    EXPECT_EQ(out.back(), "seed:         7 (repeat with --seed 7)");
}

TEST_F(GamatchCliFolderTest, JsonLinesNameTheirPictureAndEachPictureGivesItsSingleRunsAnswer)
{
    const CliOutcome outcome = runCli(folderRun({"--json", "--instances", "2", "--restarts", "8"}), scratch);
    EXPECT_EQ(outcome.exitCode, 3) << outcome.err;
    const std::vector<std::string> out = lines(outcome.out);
    ASSERT_EQ(out.size(), Pictures.size() + 1) << "only JSON on standard output";
    const QJsonObject unread = json(out[0]);
    EXPECT_EQ(unread["picture"].toString().toStdString(), path("pictures/" + Unreadable));
    EXPECT_TRUE(unread["error"].toString().startsWith("cannot decode the image"));
    for (std::size_t i = 0; i < Pictures.size(); ++i) {
        const QJsonObject line = json(out[i + 1]);
        const std::string picture = path("pictures/" + Pictures[i].name);
        SCOPED_TRACE(picture);
        EXPECT_EQ(line["picture"].toString().toStdString(), picture);
        EXPECT_EQ(line["number"].toInt(), static_cast<int>(i) + 2);
        EXPECT_EQ(line["present"].toBool(), Pictures[i].holdsTemplate);
        EXPECT_EQ(line["instances"].toArray().size(), 2) << "every instance asked for";
        // The same seed, options and picture alone: the same answer, bit for bit.
        const CliOutcome single = runCli({"--picture", picture, "--template", DataDir + "/template.bmp", "--robust",
                                          "--seed", "7", "--json", "--instances", "2", "--restarts", "8"},
                                         scratch);
        ASSERT_EQ(single.exitCode, 0) << single.err;
        const QJsonObject alone = json(single.out);
        for (const char *key : {"x", "y", "scale", "angle", "fitness", "confidence", "generations", "evaluations"})
            EXPECT_EQ(line[key].toDouble(), alone[key].toDouble()) << key;
        EXPECT_EQ(line["instances"], alone["instances"]);
        // The whole of the single run's summary, its restarts included, bar the times.
        for (auto key = alone.begin(); key != alone.end(); ++key) {
            if (key.key() == "cpu_s" || key.key() == "wall_s")
                continue;
            EXPECT_EQ(jsonText(line[key.key()]), jsonText(key.value())) << key.key().toStdString();
        }
    }
    EXPECT_NE(outcome.err.find("pictures:     6 searched of 7"), std::string::npos) << "the summary on standard error";
}

TEST_F(GamatchCliFolderTest, ResultsHaveARowPerInstanceAndTheUnreadablePictureItsError)
{
    const std::string results = path("instances.csv");
    const CliOutcome outcome
        = runCli(folderRun({"--instances", "2", "--restarts", "8", "--results", results}), scratch);
    EXPECT_EQ(outcome.exitCode, 3) << outcome.err;
    const std::vector<std::string> rows = lines(readFile(results));
    ASSERT_EQ(rows.size(), 1 + 1 + 2 * Pictures.size());
    const std::string &header = rows[0];
    EXPECT_EQ(header,
              "number,picture,instance,x,y,centre_x,centre_y,scale,angle,fitness,present,confidence,seed,"
              "generations,error,cpu_s,wall_s");
    const std::vector<std::string> unread = fields(rows[1]);
    EXPECT_EQ(unread[1], path("pictures/" + Unreadable));
    EXPECT_EQ(unread[2], "") << "no instance";
    EXPECT_EQ(unread[column(header, "error")].rfind("cannot decode the image", 0), 0u);
    for (std::size_t i = 0; i < Pictures.size(); ++i) {
        for (int instance = 1; instance <= 2; ++instance) {
            const std::vector<std::string> row = fields(rows[2 + 2 * i + static_cast<std::size_t>(instance - 1)]);
            SCOPED_TRACE(rows[2 + 2 * i]);
            EXPECT_EQ(row[0], std::to_string(i + 2));
            EXPECT_EQ(row[1], path("pictures/" + Pictures[i].name));
            EXPECT_EQ(row[2], std::to_string(instance));
            EXPECT_EQ(row[column(header, "seed")], "7");
            EXPECT_EQ(row[column(header, "error")], "");
            // One copy in each picture that holds the template: the second instance is never present.
            const bool present = instance == 1 && Pictures[i].holdsTemplate;
            EXPECT_EQ(row[column(header, "present")], present ? "1" : "0");
        }
    }
    EXPECT_FALSE(std::filesystem::exists(results + ".partial")) << "the journal goes once the results are written";
}

TEST_F(GamatchCliFolderThreadsTest, ShardsMergedEqualTheWholeRunAShardLeftOutIsNamedAndOneMergedTwiceIsRefused)
{
    const std::string whole = path("whole.csv");
    ASSERT_EQ(runCli(folderRun({"--results", whole}), scratch).exitCode, 3);
    std::vector<std::string> arguments{"merge"};
    for (const char *shard : {"1/3", "2/3", "3/3"}) {
        const std::string part = path("part" + std::string(1, shard[0]) + ".csv");
        const CliOutcome outcome = runCli(folderRun({"--shard", shard, "--results", part, "--jobs", "2"}), scratch);
        EXPECT_EQ(outcome.exitCode, shard[0] == '1' ? 3 : 0) << "the unreadable picture is the first shard's";
        arguments.push_back(part);
    }
    const std::string merged = path("merged.csv");
    arguments.insert(arguments.end(), {"--results", merged});
    const CliOutcome merging = runCli(arguments, scratch);
    EXPECT_EQ(merging.exitCode, 3) << merging.err;
    EXPECT_NE(merging.out.find("6 searched of 7, 3 present, 3 absent, 1 not read"), std::string::npos) << merging.out;
    const std::vector<std::string> expected = lines(readFile(whole));
    const std::vector<std::string> got = lines(readFile(merged));
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i)
        EXPECT_EQ(withoutTiming(got[i]), withoutTiming(expected[i]));

    arguments.resize(4);
    arguments.push_back("--json");
    const QJsonObject counts = json(runCli(arguments, scratch).out);
    EXPECT_EQ(counts["pictures"].toInt(), 7);
    EXPECT_EQ(counts["searched"].toInt(), 6);
    EXPECT_EQ(counts["present"].toInt(), 3);
    EXPECT_EQ(counts["not_read"].toArray().size(), 1);

    EXPECT_EQ(merging.err.find("no picture"), std::string::npos) << merging.err;
    // Pictures 2 and 5 are the second shard's: a merge without it says so.
    const CliOutcome withoutOne = runCli({"merge", path("part1.csv"), path("part3.csv")}, scratch);
    EXPECT_EQ(withoutOne.exitCode, 3) << withoutOne.err;
    EXPECT_NE(withoutOne.err.find("merge: no picture numbered 2 or 5, of 1 to 7; is a shard left out?"),
              std::string::npos)
        << withoutOne.err;

    const CliOutcome twice = runCli({"merge", path("part1.csv"), path("part1.csv")}, scratch);
    EXPECT_EQ(twice.exitCode, 1);
    EXPECT_NE(twice.err.find("appears twice; were shards merged twice?"), std::string::npos) << twice.err;
}

// Opening a pipe waits for a writer, which no stop could end.
TEST_F(GamatchCliFolderTest, APipeOrADeviceListedIsReportedNotRead)
{
    const std::string pipe = path("pipe.png");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    std::ofstream(path("odd-list.txt")) << pipe << "\n/dev/zero\n" << path("pictures/a.png") << "\n";
    const CliOutcome outcome = runCli({"--picture-list", path("odd-list.txt"), "--template", DataDir + "/template.bmp",
                                       "--seed", "7", "--generations", "2", "--quiet"},
                                      scratch);
    EXPECT_EQ(outcome.exitCode, 3) << outcome.err;
    const std::vector<std::string> out = lines(outcome.out);
    ASSERT_GE(out.size(), 3u) << outcome.out;
    EXPECT_EQ(out[0], pipe + ": not read: is a pipe, not a file: reading it might never end");
    EXPECT_EQ(out[1], "/dev/zero: not read: is a device or socket, not a file");
    EXPECT_EQ(out[2].rfind(path("pictures/a.png") + ": shift x", 0), 0u) << out[2];
}

TEST_F(GamatchCliFolderTest, ManyPicturesNamedAsFilesOrInAListRunAsTheFolderDoes)
{
    const std::string templ = DataDir + "/template.bmp";
    const std::string a = path("pictures/a.png");
    const std::string b = path("pictures/b.png");
    std::ofstream(path("list.txt")) << a << "\r\n\n" << b << "\n";
    const std::vector<std::vector<std::string>> spellings{
        {"--picture", a, "--picture", b, "--template", templ},
        {"--template", templ, a, b},
        {"--picture-list", path("list.txt"), "--template", templ},
    };
    std::string first;
    for (std::vector<std::string> arguments : spellings) {
        arguments.insert(arguments.end(), {"--robust", "--seed", "7", "--json"});
        const CliOutcome outcome = runCli(arguments, scratch);
        EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
        std::string answers;
        for (const std::string &line : lines(outcome.out)) {
            QJsonObject object = json(line);
            object.remove("cpu_s");
            object.remove("wall_s");
            answers += QJsonDocument(object).toJson().toStdString();
        }
        EXPECT_EQ(lines(outcome.out).size(), 2u);
        if (first.empty())
            first = answers;
        EXPECT_EQ(answers, first);
    }
}

TEST_F(GamatchCliFolderTest, OneAnnotatedPicturePerInputAndNoneOverAnInput)
{
    const std::string annotated = path("annotated");
    const CliOutcome outcome = runCli(folderRun({"--annotate", annotated}), scratch);
    EXPECT_EQ(outcome.exitCode, 3) << outcome.err;
    for (const FolderPicture &picture : Pictures) {
        const QImage drawn(QString::fromStdString(annotated + "/" + picture.name));
        EXPECT_EQ(drawn.size(), QSize(160, 120)) << picture.name;
    }
    EXPECT_FALSE(std::filesystem::exists(annotated + "/0broken.png")) << "nothing to draw for a picture not read";
}

TEST_F(GamatchCliFolderTest, AnOutputOverAnInputIsRefusedBeforeAnythingRuns)
{
    std::ofstream(path("inputs.txt")) << path("pictures/a.png") << "\n";
    const std::string before = readFile(path("inputs.txt"));
    struct Case {
        std::vector<std::string> arguments;
        std::string message;
    };
    const Case cases[] = {
        // Annotated into the pictures' own folder, a.png would be written over a.png.
        {folderRun({"--annotate", path("pictures")}),
         "would write '" + path("pictures/0broken.png") + "' over an input"},
        {{"--picture-list", path("inputs.txt"), "--results", path("inputs.txt")}, "is an input, a picture or the list"},
        {folderRun({"--results", path("pictures/c.png")}), "is an input, a picture or the list"},
    };
    for (const Case &c : cases) {
        const CliOutcome outcome = runCli(c.arguments, scratch);
        EXPECT_EQ(outcome.exitCode, 2);
        EXPECT_NE(outcome.err.find(c.message), std::string::npos) << outcome.err;
        EXPECT_EQ(outcome.out, "");
    }
    EXPECT_EQ(readFile(path("inputs.txt")), before);
    EXPECT_FALSE(std::filesystem::exists(path("inputs.txt.partial")));
}

TEST_F(GamatchCliFolderTest, ASigkillKeepsEveryPictureFinishedInTheJournal)
{
    // Many copies of the pictures, so that the kill can come part way.
    const std::string many = path("many");
    mkdir(many.c_str(), 0755);
    for (int copy = 0; copy < 8; ++copy)
        for (const FolderPicture &picture : Pictures)
            std::filesystem::copy_file(path("pictures/" + picture.name),
                                       many + "/" + std::to_string(copy) + picture.name);
    const std::vector<std::string> arguments{
        many,      "--template", DataDir + "/template.bmp", "--robust", "--seed", "7", "--jobs", "2",
        "--quiet", "--results",  path("killed.csv")};
    ASSERT_EQ(runCli(arguments, scratch).exitCode, 0);
    std::set<std::string> wholeRows;
    for (const std::string &row : lines(readFile(path("killed.csv"))))
        wholeRows.insert(withoutTiming(row));
    std::filesystem::remove(path("killed.csv"));

    CliSetup setup;
    setup.stdoutPath = path("killed-out.txt");
    CliProcess process(arguments, scratch, setup);
    // Killed once a few pictures are printed, or after the end if it came first:
    // what is checked holds at any moment.
    for (int wait = 0; wait < 6000 && lines(readFile(setup.stdoutPath)).size() < 3; ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    process.signal(SIGKILL);
    process.wait(std::chrono::seconds(60));

    const bool journalLeft = std::filesystem::exists(path("killed.csv.partial"));
    std::cout << (journalLeft ? "killed part way\n" : "ended before the kill\n");
    const std::string kept = readFile(path(journalLeft ? "killed.csv.partial" : "killed.csv"));
    std::set<std::string> keptPictures;
    for (const std::string &row : lines(kept)) {
        EXPECT_EQ(wholeRows.count(withoutTiming(row)), 1u) << "a whole row of the whole run: " << row;
        keptPictures.insert(fields(row)[1]);
    }
    for (const std::string &line : lines(readFile(setup.stdoutPath))) {
        if (line.find(": present") != std::string::npos || line.find(": absent") != std::string::npos)
            EXPECT_EQ(keptPictures.count(line.substr(0, line.find(": "))), 1u) << "printed but not kept: " << line;
    }
}

} // namespace
