// gamatch-cli run as a user runs it: a seeded search on the stored pictures,
// repeatable traces, and every kind of bad input or failed output with its
// one-line message and exit code.
#include "HostileImages.h"
#include "Legend.h"
#include "TextFiles.h"

#include <QColor>
#include <QJsonDocument>
#include <QJsonObject>
#include <QImage>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The exact search's first trace line is compared with this whole string, so renaming or moving a
// column means changing it here too. The robust mode has a longer header of its own, which its
// test spells out in full.
constexpr const char *TraceHeader = "generation,best_fitness,mean_fitness,x,y,scale,angle";
// With this seed and the default settings the run ends by reaching the goal. The committed trace,
// the cut-off outputs and the annotated picture are tested with the same seed, so a new value
// needs a new expected trace file.
constexpr std::uint32_t GoalSeed = 18;
// This is the last generation number in the trace of GoalSeed. The summary check of that run
// repeats 18 and 71 as literal text, so those strings must change together with the two constants.
constexpr int GoalSeedGenerations = 71;
// One name longer than any file system takes (255 bytes).
const std::string LongName = std::string(300, 'n') + ".png";

// The stream is a temporary: it is destroyed at the end of the statement, which flushes and closes
// the file before the function returns, so a program started next reads the complete content.
// Binary mode keeps the bytes as given, which the image files need.
void writeFile(const std::string &path, const std::string &content)
{
    std::ofstream(path, std::ios::binary) << content;
}

// What one call of run() brings back. The values set here remain when the program could not be
// started or waited for; the -1 then matches none of the exit codes 0, 1 and 2 that the tests
// expect, so such a failure cannot pass as a result.
struct Outcome {
    int exitCode = -1; // 128 + signal when the program was killed
    std::string out;
    std::string err;
    // The processor time the program used, its own and its threads': unlike
    // the time on the clock, no other load on the machine stretches it.
    double cpuSeconds = 0.0;
    // Linux reports this in kilobytes, so the tests write their bound of 300 MB as 300 * 1024 =
    // 307200.
    long maxResidentKb = 0;   // the program's peak resident size
};

// The settings are applied in the child process between fork and exec, so they bind the program
// under test and leave the test process as it was. A default-made value means a plain run with
// both outputs captured.
struct RunSetup {
    std::string stdoutPath; // empty: captured
    // The limit holds for each file the program writes, the captured standard output and standard
    // error included. A value must therefore leave room for the error line the test wants to read
    // back.
    long long fileSizeLimit = -1; // bytes a file may grow to; -1: no limit
    bool closeStdout = false; // start the program with standard output closed
};

class GamatchCliTest : public testing::Test {
protected:
    // mkdtemp writes the folder's unique name over the six X characters, so the pattern has to be
    // a writable array and not a pointer to a literal. The folder must exist before makeFixtures()
    // runs, because path() builds on scratch.
    static void SetUpTestSuite()
    {
        char pattern[] = "/tmp/gamatch-cli-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        scratch = pattern;
        makeFixtures();
    }

    static void TearDownTestSuite()
    {
        // The quotes keep the name one word for the shell. The folder made without write
        // permission by one of the tests can be removed too, as long as it is empty: that needs
        // write permission on scratch alone.
        const std::string command = "rm -rf '" + scratch + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
    }

    // The name is appended unchanged, and the case tables rely on it: an empty name gives the
    // folder itself with a slash at its end, "./pixel.png" gives a second spelling of an existing
    // file, and bytes that are not UTF-8 pass through.
    static std::string path(const std::string &name) { return scratch + "/" + name; }

    // Made only by the test that uses it: it takes a second, and every test
    // runs in a process of its own.
    static void makeLargestTemplate()
    {
        // The largest template whose fitness divisor still fits: 30848 * 273 = 8421504 pixels.
        QImage largest(30848, 273, QImage::Format_Grayscale8);
        // A new QImage holds undefined pixels, so the fill makes the file the same each time. In
        // an 8-bit gray image the value is the gray level itself.
        largest.fill(128);
        ASSERT_TRUE(largest.save(QString::fromStdString(path("largest.png"))));
    }

    // Runs the program with stdout and stderr going to files, so neither pipe can fill up.
    static Outcome run(const std::vector<std::string> &arguments, const RunSetup &setup = {})
    {
        // Numbering the capture files keeps the runs of one test apart: the first writes out0 and
        // err0, the next out1 and err1. The names are built before the fork, so parent and child
        // agree on them.
        static int runCount = 0;
        const std::string outPath = path("out" + std::to_string(runCount));
        const std::string errPath = path("err" + std::to_string(runCount));
        ++runCount;
        const pid_t child = fork();
        // The child must leave this branch through execv or _exit. If it returned, a second copy
        // of the test program would carry on with the remaining tests. _exit also skips the exit
        // handlers and buffered output inherited from the parent.
        if (child == 0) {
            const std::string stdoutPath = setup.stdoutPath.empty() ? outPath : setup.stdoutPath;
            const int out = open(stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            // 126 stands for a failed set-up and 127, below, for a program that could not be
            // started, as shells use these codes. No test expects either, so both show up as a
            // wrong exit code.
            if (out < 0 || err < 0 || dup2(out, STDOUT_FILENO) < 0 || dup2(err, STDERR_FILENO) < 0)
                _exit(126);
            // This has to follow the dup2 calls, which would open descriptor 1 again. Standard
            // error stays open, so the program's message about the failed write can still be
            // captured.
            if (setup.closeStdout)
                close(STDOUT_FILENO);
            // An ignored signal stays ignored across execv, while a handler function would be
            // reset to the default action, which for SIGXFSZ ends the process. That is why setting
            // it here still works for the program started below.
            if (setup.fileSizeLimit >= 0) {
                // A write past the limit then fails with EFBIG instead of killing the program.
                signal(SIGXFSZ, SIG_IGN);
                // Soft and hard limit get the same value, so an unprivileged program cannot raise
                // its own limit again.
                const rlimit limit{static_cast<rlim_t>(setup.fileSizeLimit), static_cast<rlim_t>(setup.fileSizeLimit)};
                setrlimit(RLIMIT_FSIZE, &limit);
            }
            // execv takes pointers to non-const characters but does not change the text, hence the
            // const_casts. The pointers refer to the strings in arguments, which live until the
            // exec. By convention the first entry is the program's name, and a null pointer has to
            // end the list.
            std::vector<char *> argv;
            argv.push_back(const_cast<char *>(GAMATCH_CLI_PATH));
            for (const std::string &argument : arguments)
                argv.push_back(const_cast<char *>(argument.c_str()));
            argv.push_back(nullptr);
            // On success execv does not return, so the line after it is reached only when the
            // program could not be started.
            execv(GAMATCH_CLI_PATH, argv.data());
            _exit(127);
        }
        Outcome outcome;
        int status = 0;
        rusage usage{};
        // wait4 gives the resource usage of exactly this child; getrusage would add up all
        // children waited for so far. The output files are read only after this wait, when the
        // program has written all it will write.
        if (child < 0 || wait4(child, &status, 0, &usage) != child)
            return outcome;
        // User and system time are added, seconds and microseconds separately. For example, 1 s
        // 250000 us of user time and 0 s 50000 us of system time give 1 + 300000 / 1e6 = 1.3.
        outcome.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
            + static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
        outcome.maxResidentKb = usage.ru_maxrss;
        // Adding 128 is the shells' convention and keeps a crash apart from the program's own
        // codes: a segmentation fault, signal 11, gives 139.
        outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        // With a stdoutPath of the caller's the text is not read back and stays empty. Such a
        // target may be a device like /dev/full, where reading gives no record of what was
        // written.
        outcome.out = setup.stdoutPath.empty() ? readFile(outPath) : std::string();
        outcome.err = readFile(errPath);
        return outcome;
    }

    static void makeFixtures()
    {
        QImage white(64, 16, QImage::Format_RGB32);
        white.fill(Qt::white);
        ASSERT_TRUE(white.save(QString::fromStdString(path("white.png"))));
        QImage whiteTemplate(32, 32, QImage::Format_RGB32);
        whiteTemplate.fill(Qt::white);
        ASSERT_TRUE(whiteTemplate.save(QString::fromStdString(path("white32.png"))));
        QImage blackTemplate(32, 32, QImage::Format_RGB32);
        blackTemplate.fill(Qt::black);
        ASSERT_TRUE(blackTemplate.save(QString::fromStdString(path("black32.png"))));
        QImage pixel(1, 1, QImage::Format_RGB32);
        pixel.fill(QColor(90, 90, 90));
        ASSERT_TRUE(pixel.save(QString::fromStdString(path("pixel.png"))));

        QImage photo(64, 48, QImage::Format_RGB32);
        for (int y = 0; y < photo.height(); ++y)
            for (int x = 0; x < photo.width(); ++x)
                photo.setPixel(x, y, qRgb(4 * x, 5 * y, (x * y) % 256));
        ASSERT_TRUE(photo.save(QString::fromStdString(path("photo.jpg")), "JPEG"));
        const std::string jpeg = readFile(path("photo.jpg"));
        writeFile(path("truncated.jpg"), jpeg.substr(0, jpeg.size() / 2));

        writeFile(path("garbage.png"), "this is no picture at all\n");
        writeFile(path("empty.png"), "");
        // Headers that declare sizes beyond the limits, followed by no real pixel data.
        writeFile(path("wide.png"), pngHeader(40000, 10));
        writeFile(path("manypixels.png"), pngHeader(6000, 6000));
        writeFile(path("toolarge-template.png"), pngHeader(30848, 274));
        writeFile(path("zerowidth.png"), pngHeader(0, 10));
        // A name that is not valid UTF-8 must open as the bytes it is.
        writeFile(path(NonUtf8Name), readFile(path("pixel.png")));
        ASSERT_EQ(symlink("loop-b", path("loop-a").c_str()), 0);
        ASSERT_EQ(symlink("loop-a", path("loop-b").c_str()), 0);
        ASSERT_EQ(symlink("nothing-here.png", path("dangling.png").c_str()), 0);
        ASSERT_EQ(symlink("linked-new.csv", path("link-to-new.csv").c_str()), 0);
        mkdir(path("hostile").c_str(), 0755);
        mkdir(path("nopictures").c_str(), 0755);
        writeFile(path("nopictures/notes.txt"), "not a picture");
    }

    // The bytes FF and FE cannot occur in UTF-8. A hexadecimal escape runs on over every following
    // hex digit, so the character after it, here the hyphen, must not be one. The accepted case
    // spells the same name out and must be kept equal.
    static inline const std::string NonUtf8Name = "\xff\xfe-pixel.png";

    // This is the checksum PNG chunks carry, worked out bit by bit: start with all ones, fold in
    // each byte, invert at the end. An empty input gives 0. The hostile image test also uses it to
    // see that an input file was not changed.
    static std::uint32_t crc32(const std::string &bytes)
    {
        std::uint32_t crc = 0xFFFFFFFFu;
        for (const char ch : bytes) {
            // Where char is signed, a byte such as 0x89 would widen to 0xFFFFFF89 and flip the
            // upper 24 bits as well; the cast prevents that.
            crc ^= static_cast<std::uint8_t>(ch);
            // The term 0u - (crc & 1u) is all ones when the lowest bit is set and 0 otherwise. It
            // so works as a mask that applies the polynomial only for a set bit, without a branch.
            for (int bit = 0; bit < 8; ++bit)
                crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
        return ~crc;
    }

    // PNG stores its numbers with the highest byte first: 40000 is 0x9C40 and becomes 00 00 9C 40.
    // The braced list makes a string of exactly four characters, zero bytes included.
    static std::string bigEndian(std::uint32_t value)
    {
        return {static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
                static_cast<char>(value)};
    }

    // A PNG signature and a valid IHDR chunk (8-bit gray), then an empty IDAT.
    static std::string pngHeader(std::uint32_t width, std::uint32_t height)
    {
        // The length counts the data alone, while the checksum covers the type and the data. With
        // both correct, a decoder gets as far as the declared size instead of stopping at a
        // damaged chunk.
        auto chunk = [](const std::string &type, const std::string &data) {
            return bigEndian(static_cast<std::uint32_t>(data.size())) + type + data + bigEndian(crc32(type + data));
        };
        // The explicit length is needed because the literal contains zero bytes: without it the
        // string would end after the first byte. Width, height and these five bytes make the 13
        // bytes of an IHDR chunk.
        const std::string ihdr = bigEndian(width) + bigEndian(height) + std::string("\x08\x00\x00\x00\x00", 5);
        return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr) + chunk("IDAT", "") + chunk("IEND", "");
    }

    // One variable serves the base class and the suites derived from it, and each suite's set-up
    // gives it a new value. Until then it is empty, so path() must not be used while the case
    // tables are being built.
    static inline std::string scratch;
};

TEST_F(GamatchCliTest, SeededRunOnTheStoredPicturesReachesStopFitness)
{
    const Outcome outcome = run({"--seed", std::to_string(GoalSeed), "--trace", path("goal.csv")});
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
    EXPECT_EQ(outcome.err, "") << "no progress line when standard error is not a terminal";
    // The space after the number belongs to the check: without it, a seed such as 180 would match
    // as well.
    EXPECT_NE(outcome.out.find("seed:         18 "), std::string::npos) << outcome.out;
    EXPECT_NE(outcome.out.find("generations:  71 of at most 300\n"), std::string::npos) << outcome.out;
    EXPECT_NE(outcome.out.find("goal:         reached"), std::string::npos) << outcome.out;

    const std::vector<std::string> trace = lines(readFile(path("goal.csv")));
    // 1 + 1 + 71 = 73 lines. Stopping here on a wrong count also ensures that the first and last
    // lines read below exist.
    ASSERT_EQ(trace.size(), 1u + 1u + GoalSeedGenerations) << "header, generation 0, one line per generation";
    EXPECT_EQ(trace.front(), TraceHeader);
    double previousBest = 0.0;
    // Index 0 is the header, so line i holds generation i - 1: index 1 is generation 0 and index
    // 72 is generation 71. Only the first two columns are parsed; the rest of the line is left
    // unread.
    for (std::size_t i = 1; i < trace.size(); ++i) {
        std::istringstream fields(trace[i]);
        int generation = -1;
        char comma = 0;
        double best = 0.0;
        fields >> generation >> comma >> best;
        EXPECT_EQ(generation, static_cast<int>(i) - 1);
        EXPECT_GE(best, previousBest) << "the elite never gets worse";
        if (i + 1 < trace.size())
            EXPECT_LT(best, 0.99) << "the run goes on only below the goal: " << trace[i];
        else
            EXPECT_GE(best, 0.99) << "the last line is the generation that reached the goal";
        // An equal best is allowed, since a generation need not improve on the one before. The
        // start value of 0 lets generation 0 pass with any fitness that is not negative.
        previousBest = best;
    }
}

TEST_F(GamatchCliTest, RobustModeFindsABrighterTemplateInAPhotographAndNamesItsTraceColumns)
{
    const std::string set = GAMATCH_BENCHMARK_DIR;
    const std::vector<std::string> photo = {"--picture", set + "/pictures/rocket.png", "--template",
                                            set + "/templates/rocket_bright.png", "--seed", "1",
                                            "--truth", "504.4922,343.4272,1.88439,-9.1680",
                                            "--tolerance", "1.5,0.03,1", "--json"};
    // The robust run works on a copy, so the exact search at the end of the test gets the same
    // picture, template, seed and truth without the robust options. The difference between the two
    // answers then comes from the mode.
    std::vector<std::string> robust = photo;
    robust.insert(robust.end(), {"--robust", "--trace", path("robust.csv"), "--annotate", path("robust.png")});
    const Outcome found = run(robust);
    ASSERT_EQ(found.exitCode, 0) << found.err;
    EXPECT_NE(found.out.find("\"found\":true"), std::string::npos) << found.out;
    EXPECT_EQ(lines(readFile(path("robust.csv"))).front(),
              "generation,best_fitness_shrunk_half_corner_tolerant_ncc_plus_half,"
              "mean_fitness_shrunk_half_corner_tolerant_ncc_plus_half,shift_x_px,shift_y_px,scale,angle_signed_deg,"
              "restart");
    // The trace ends with the answer the summary gives.
    const QJsonObject summary = QJsonDocument::fromJson(QByteArray::fromStdString(found.out)).object();
    const std::string last = lines(readFile(path("robust.csv"))).back();
    // rfind with position 0 can match only at the start of the string, so this is a test for a
    // prefix. The files' other tests use it in the same way.
    EXPECT_EQ(last.rfind("answer,", 0), 0u) << last;
    // 17 significant digits are enough to tell any two doubles apart, so finding this text in the
    // line means the trace holds exactly the x of the summary and not a rounded one.
    EXPECT_NE(last.find(QByteArray::number(summary["x"].toDouble(), 'g', 17).toStdString()), std::string::npos)
        << last << " against x " << summary["x"].toDouble();

    // Only the answer is drawn, in blue, centred where the summary says: the
    // last restart's population is not what the search found. At scale 1.88
    // the corners of the 32-pixel template lie 43 pixels from the centre.
    const QImage annotated(QString::fromStdString(path("robust.png")), "PNG");
    ASSERT_FALSE(annotated.isNull());
    const double centreX = summary["centre_x"].toDouble();
    const double centreY = summary["centre_y"].toDouble();
    // The distance from the centre of a 32-pixel square to its corner is about 22.63. At scale
    // 1.88439 that is 42.6, and the 3 pixels added for line width and rounding give 45.6.
    const double reach = std::hypot(16.0, 16.0) * summary["scale"].toDouble() + 3.0;
    // The pixels of the legend are left out of the counts, because colours used there would
    // otherwise be taken for outlines.
    const QRect legend = LegendRect(annotated.size());
    int blueNear = 0;
    int blueFar = 0;
    int outlinesByFitness = 0;
    for (int y = 0; y < annotated.height(); ++y) {
        for (int x = 0; x < annotated.width(); ++x) {
            if (legend.contains(x, y))
                continue;
            const QRgb pixel = annotated.pixel(x, y);
            if (pixel == qRgb(0, 0, 255))
                (std::hypot(x - centreX, y - centreY) <= reach ? blueNear : blueFar)++;
            // Each comparison gives 0 or 1, so a pixel in one of the three colours adds one. The
            // total must stay 0, since these outlines belong to a population and not to the
            // answer.
            outlinesByFitness += pixel == qRgb(255, 0, 0) || pixel == qRgb(0, 128, 0) || pixel == qRgb(255, 255, 0);
        }
    }
    // A side is about 32 * 1.88 = 60 pixels long, and an outline 2 pixels wide has roughly 4 * 60
    // * 2 = 480 pixels. Asking for more than 240 leaves room for rotation and for parts hidden by
    // the legend.
    EXPECT_GT(blueNear, 4 * 60) << "a 2-pixel outline of a template 60 pixels wide";
    EXPECT_EQ(blueFar, 0);
    EXPECT_EQ(outlinesByFitness, 0);

    // The exact search compares gray levels as they are and misses it.
    const Outcome missed = run(photo);
    // A template that was not found is a valid result: the exit code is still 0, and only the
    // summary tells the two outcomes apart.
    ASSERT_EQ(missed.exitCode, 0) << missed.err;
    EXPECT_NE(missed.out.find("\"found\":false"), std::string::npos) << missed.out;
}

TEST_F(GamatchCliTest, TheRobustSummaryStatesTheSettingsTheRunHad)
{
    // The preset's limits, not the defaults of the options it leaves out.
    const Outcome robust = run({"--robust", "--seed", "1", "--restarts", "2"});
    ASSERT_EQ(robust.exitCode, 0) << robust.err;
    // An exact run without --generations prints "of at most 300", so the larger number shows that
    // the preset was applied. The two restarts given on the command line keep the run short.
    EXPECT_NE(robust.out.find("of at most 100000\n"), std::string::npos) << robust.out;
    // A goal of 1 is a limit, not a goal: the summary says whether the template is there instead.
    EXPECT_EQ(robust.out.find("goal:"), std::string::npos) << robust.out;
    EXPECT_NE(robust.out.find("presence:     "), std::string::npos) << robust.out;
    EXPECT_NE(robust.out.find("stalled:      no better best in the last 15 generations\n"), std::string::npos)
        << robust.out;
}

TEST_F(GamatchCliTest, SameSeedGivesByteIdenticalTraceAndAnotherSeedDoesNot)
{
    ASSERT_EQ(run({"--seed", "7", "--generations", "40", "--trace", path("first.csv")}).exitCode, 0);
    ASSERT_EQ(run({"--seed", "7", "--generations", "40", "--trace", path("second.csv")}).exitCode, 0);
    ASSERT_EQ(run({"--seed", "8", "--generations", "40", "--trace", path("other.csv")}).exitCode, 0);
    const std::string first = readFile(path("first.csv"));
    // Two empty traces would be equal too, so this makes sure that the comparison below has
    // something to compare.
    EXPECT_FALSE(first.empty());
    EXPECT_EQ(first, readFile(path("second.csv")));
    EXPECT_NE(first, readFile(path("other.csv")));
}

TEST_F(GamatchCliTest, TraceMatchesTheCommittedTraceOfItsSeed)
{
    // The same seed must give the same population bit for bit in every build:
    // Release and sanitizer builds compare against one file.
    ASSERT_EQ(run({"--seed", std::to_string(GoalSeed), "--trace", path("expected.csv")}).exitCode, 0);
    // A change that alters the random numbers or the order in which they are drawn breaks this
    // comparison even if the search works as well as before. The stored file then has to be made
    // anew, and GoalSeedGenerations checked with it.
    EXPECT_EQ(readFile(path("expected.csv")), readFile(GAMATCH_EXPECTED_TRACE));
}

TEST_F(GamatchCliTest, TraceOnStandardOutputIsPureCsvWithTheSummaryOnStandardError)
{
    ASSERT_EQ(run({"--seed", "3", "--generations", "5", "--trace", path("file.csv")}).exitCode, 0);
    const Outcome outcome = run({"--seed", "3", "--generations", "5", "--trace", "-"});
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
    // The file written by an identical run is the reference, so a single stray character of the
    // summary on standard output would make the two differ.
    EXPECT_EQ(outcome.out, readFile(path("file.csv")));
    EXPECT_NE(outcome.err.find("seed:         3 "), std::string::npos) << outcome.err;
}

TEST_F(GamatchCliTest, PrintedClockSeedRepeatsTheRun)
{
    const Outcome clocked = run({"--generations", "20", "--trace", path("clocked.csv")});
    ASSERT_EQ(clocked.exitCode, 0) << clocked.err;
    const std::string marker = "seed:         ";
    const std::size_t at = clocked.out.find(marker);
    ASSERT_NE(at, std::string::npos) << clocked.out;
    // The seed runs from the end of the marker to the next space. The marker has 14 characters: if
    // it starts at 0 and "18 " follows, the space is at 16 and the length is 16 - 0 - 14 = 2.
    const std::string seed = clocked.out.substr(at + marker.size(), clocked.out.find(' ', at + marker.size()) - at - marker.size());
    ASSERT_EQ(run({"--seed", seed, "--generations", "20", "--trace", path("repeated.csv")}).exitCode, 0);
    EXPECT_EQ(readFile(path("clocked.csv")), readFile(path("repeated.csv")));
}

TEST_F(GamatchCliTest, RunStartingAtTheGoalStillRunsOneGeneration)
{
    // White everywhere: every placement, inside or outside the picture, matches exactly.
    const Outcome outcome = run({"--picture", path("white.png"), "--template", path("white32.png"), "--seed", "1",
                                 "--trace", path("atgoal.csv")});
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
    EXPECT_NE(outcome.out.find("generations:  1 of at most 300\n"), std::string::npos) << outcome.out;
    const std::vector<std::string> trace = lines(readFile(path("atgoal.csv")));
    // The header, generation 0 and generation 1. Although generation 0 is already at the goal, the
    // stop is tested only after a generation has run.
    ASSERT_EQ(trace.size(), 3u);
    // The comma after the 1 shows that the best fitness is printed as exactly 1; a value such as
    // 0.9999 or 1.5 would fail.
    EXPECT_EQ(trace[1].substr(0, 4), "0,1,");
    EXPECT_EQ(trace[2].substr(0, 4), "1,1,");
}

// The name becomes part of the test's name, so within a suite it has to be unique and made of
// characters that GoogleTest allows there, such as letters and digits.
struct AcceptedInputCase {
    const char *name;
    std::vector<std::string> arguments;
    const char *stderrText; // what standard error holds, exactly
};

// GoogleTest finds this function by the argument's type and uses it when it lists or reports a
// case. Without it the report would show the struct's raw bytes.
void PrintTo(const AcceptedInputCase &c, std::ostream *out)
{
    *out << c.name;
}

class GamatchCliAcceptedTest : public GamatchCliTest, public testing::WithParamInterface<AcceptedInputCase> {};

TEST_P(GamatchCliAcceptedTest, RunCompletesWithExitZero)
{
    // The case tables are built before set-up has made the scratch folder, so they cannot hold
    // real paths. The mark is therefore replaced here, when the test runs: "@pixel.png" becomes
    // the scratch path, a slash and "pixel.png".
    std::vector<std::string> arguments;
    for (const std::string &argument : GetParam().arguments) {
        if (argument == "@largest.png")
            makeLargestTemplate();
        arguments.push_back(argument.rfind("@", 0) == 0 ? path(argument.substr(1)) : argument);
    }
    const Outcome outcome = run(arguments);
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
    EXPECT_NE(outcome.out.find("goal:"), std::string::npos);
    std::string expectedErr = GetParam().stderrText;
    // Only the first mark is replaced, which is enough while an expected text names at most one
    // file. Most cases expect nothing at all, so an unwanted warning fails them too.
    const std::size_t at = expectedErr.find('@');
    if (at != std::string::npos)
        expectedErr.replace(at, 1, scratch + "/");
    EXPECT_EQ(outcome.err, expectedErr);
}

// "@name" stands for a file in the scratch folder.
INSTANTIATE_TEST_SUITE_P(
    Inputs, GamatchCliAcceptedTest,
    testing::Values(
        AcceptedInputCase{"OnePixelTemplate", {"--template", "@pixel.png", "--seed", "1", "--generations", "3"}, ""},
        // A template that cannot fit is searched all the same, with a warning.
        AcceptedInputCase{"TemplateLargerThanPictureAtTheFitnessLimit",
                          {"--template", "@largest.png", "--seed", "1", "--population", "1", "--generations", "1"},
                          "gamatch-cli: the template (30848 x 273) is larger than the picture (721 x 175): every "
                          "placement lies partly outside the picture\n"},
        AcceptedInputCase{"ZeroFitnessEverywhere",
                          {"--picture", "@white.png", "--template", "@black32.png", "--seed", "1", "--generations",
                           "3"},
                          "gamatch-cli: the template (32 x 32) is larger than the picture (64 x 16): every placement "
                          "lies partly outside the picture\n"},
        AcceptedInputCase{"PopulationOfOne", {"--population", "1", "--seed", "1", "--generations", "3"}, ""},
        AcceptedInputCase{"JpegPicture", {"--picture", "@photo.jpg", "--seed", "1", "--generations", "2"}, ""},
        AcceptedInputCase{"NamesThatAreNotUtf8",
                          {"--template", "@\xff\xfe-pixel.png", "--seed", "1", "--generations", "2", "--trace",
                           "@\xfe-trace.csv", "--annotate", "@\xfe-annotated.png"},
                          ""},
        AcceptedInputCase{"TruncatedJpegWarnsAndRuns",
                          {"--picture", "@truncated.jpg", "--seed", "1", "--generations", "2"},
                          "gamatch-cli: --picture '@truncated.jpg': decoded despite a warning: Corrupt JPEG data: "
                          "premature end of data segment\n"}),
    [](const testing::TestParamInfo<AcceptedInputCase> &info) { return info.param.name; });

// The exit codes follow one pattern: 1 when a file cannot be read, used or written, and 2 when the
// command line itself is wrong, which includes two outputs, or an input and an output, that are
// the same file.
struct RefusedInputCase {
    const char *name;
    std::vector<std::string> arguments;
    int exitCode;
    std::string message;       // the one line on standard error, after "gamatch-cli: "
    // Left null, the check is skipped. It is set where an output was named on a command line that
    // must be refused, to show that no empty file remains.
    const char *neverCreated = nullptr; // a file of the scratch folder that must not exist afterwards
};

void PrintTo(const RefusedInputCase &c, std::ostream *out)
{
    *out << c.name;
}

class GamatchCliRefusedTest : public GamatchCliTest, public testing::WithParamInterface<RefusedInputCase> {};

TEST_P(GamatchCliRefusedTest, OneLineOnStandardErrorAndNoSummary)
{
    const RefusedInputCase &c = GetParam();
    std::vector<std::string> arguments;
    for (const std::string &argument : c.arguments)
        arguments.push_back(argument.rfind("@", 0) == 0 ? path(argument.substr(1)) : argument);
    std::string message = c.message;
    // All marks in the message are replaced. The search goes on from the place just filled in; the
    // scratch path contains no '@' itself, so the loop ends.
    for (std::size_t at = message.find('@'); at != std::string::npos; at = message.find('@', at))
        message.replace(at, 1, scratch + "/");

    const Outcome outcome = run(arguments);
    EXPECT_EQ(outcome.exitCode, c.exitCode);
    EXPECT_EQ(outcome.err, "gamatch-cli: " + message + "\n");
    EXPECT_EQ(outcome.out, "") << "nothing that looks like a finished run";
    // Cases that would run for hours refuse at once: before the run.
    EXPECT_LT(outcome.cpuSeconds, 2.0);
    // In the case with the missing folder, for example, the trace beside.csv could be written, but
    // the annotated picture could not. The refusal must not leave that trace behind.
    if (c.neverCreated) {
        EXPECT_NE(access(path(c.neverCreated).c_str(), F_OK), 0) << c.neverCreated << " was left behind";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, GamatchCliRefusedTest,
    testing::Values(
        RefusedInputCase{"MissingPicture", {"--picture", "@missing.png"}, 1, "--picture '@missing.png': no such file"},
        RefusedInputCase{"GarbageTemplate",
                         {"--template", "@garbage.png"},
                         1,
                         "--template '@garbage.png': cannot decode the image (Unsupported image format)"},
        RefusedInputCase{"EmptyPicture", {"--picture", "@empty.png"}, 1, "--picture '@empty.png': the file is empty"},
        RefusedInputCase{"FolderWithoutPictures",
                         {"--picture", "@nopictures"},
                         1,
                         "--picture '@nopictures': the folder holds no picture (no file name ends in a picture's "
                         "extension)"},
        RefusedInputCase{"PictureThroughALinkLoop",
                         {"--picture", "@loop-a"},
                         1,
                         "--picture '@loop-a': cannot open the file (Too many levels of symbolic links)"},
        RefusedInputCase{"PictureNameTooLong",
                         {"--picture", "@" + LongName},
                         1,
                         "--picture '@" + LongName + "': cannot open the file (File name too long)"},
        RefusedInputCase{"PictureLinkToNoFile",
                         {"--picture", "@dangling.png"},
                         1,
                         "--picture '@dangling.png': is a symbolic link to no file"},
        RefusedInputCase{"PictureWiderThanTheLimit",
                         {"--picture", "@wide.png"},
                         1,
                         "--picture '@wide.png': the image is 40000 x 10 pixels, over the limit of 32767 pixels on a "
                         "side or 33554432 pixels in all"},
        RefusedInputCase{"PictureWithTooManyPixels",
                         {"--picture", "@manypixels.png"},
                         1,
                         "--picture '@manypixels.png': the image is 6000 x 6000 pixels, over the limit of 32767 "
                         "pixels on a side or 33554432 pixels in all"},
        RefusedInputCase{"TemplateTooLargeForTheFitness",
                         {"--template", "@toolarge-template.png"},
                         1,
                         "--template '@toolarge-template.png': the template has 8452352 pixels, more than the "
                         "8421504 the fitness can measure"},
        RefusedInputCase{"NonNumberPopulation",
                         {"--population", "abc"},
                         2,
                         "--population: 'abc' is not a whole number (try --help)"},
        RefusedInputCase{"PopulationOutOfRange",
                         {"--population", "201"},
                         2,
                         "--population: '201' is not between 1 and 200 (try --help)"},
        RefusedInputCase{"GenerationsZero",
                         {"--generations", "0"},
                         2,
                         "--generations: '0' is not between 1 and 2147483647 (try --help)"},
        RefusedInputCase{"RateOutOfRange",
                         {"--cross-rate", "80"},
                         2,
                         "--cross-rate: '80' is not between 0 and 1 (try --help)"},
        RefusedInputCase{"NegativeSeed",
                         {"--seed", "-1"},
                         2,
                         "--seed: '-1' is not between 0 and 4294967295 (try --help)"},
        RefusedInputCase{"UnknownOption", {"--colour", "red"}, 2, "unknown option '--colour' (try --help)"},
        RefusedInputCase{"MissingValue", {"--trace"}, 2, "--trace: missing value (try --help)"},
        RefusedInputCase{"StrayArgument",
                         {"a.png", "b.png", "picture.png"},
                         2,
                         "unexpected argument 'picture.png' (several pictures need --template FILE) (try --help)"},
        RefusedInputCase{"TraceToFullDevice",
                         {"--trace", "/dev/full", "--seed", "1"},
                         1,
                         "--trace '/dev/full': write failed (No space left on device)"},
        RefusedInputCase{"TraceInMissingFolder",
                         {"--trace", "@nofolder/trace.csv", "--seed", "1"},
                         1,
                         "--trace '@nofolder/trace.csv': cannot open for writing (No such file or directory)"},
        RefusedInputCase{"TraceToDirectory",
                         {"--trace", "@", "--seed", "1"},
                         1,
                         "--trace '@': cannot open for writing (Is a directory)"},
        RefusedInputCase{"AnnotateToFullDevice",
                         {"--annotate", "/dev/full", "--seed", "1", "--generations", "2"},
                         1,
                         "--annotate '/dev/full': write failed (No space left on device)"},
        RefusedInputCase{"AnnotateToDirectory",
                         {"--annotate", "@", "--seed", "1", "--generations", "2147483647"},
                         1,
                         "--annotate '@': cannot open for writing (Is a directory)"},
        RefusedInputCase{"TraceOverThePicture",
                         {"--picture", "@photo.jpg", "--trace", "@photo.jpg"},
                         2,
                         "--trace '@photo.jpg': is the picture file itself"},
        RefusedInputCase{"AnnotateOverTheTemplateSpeltAnotherWay",
                         {"--template", "@pixel.png", "--annotate", "@./pixel.png"},
                         2,
                         "--annotate '@./pixel.png': is the template file itself"},
        RefusedInputCase{"AnnotateOverTheTrace",
                         {"--trace", "@pixel.png", "--annotate", "@pixel.png"},
                         2,
                         "--annotate '@pixel.png': is the trace file itself"},
        RefusedInputCase{"AnnotateOverANewTrace",
                         {"--trace", "@new.csv", "--annotate", "@new.csv"},
                         2,
                         "--annotate '@new.csv': is the trace file itself",
                         "new.csv"},
        RefusedInputCase{"AnnotateThroughALinkOverANewTrace",
                         {"--trace", "@linked-new.csv", "--annotate", "@link-to-new.csv"},
                         2,
                         "--annotate '@link-to-new.csv': is the trace file itself",
                         "linked-new.csv"},
        RefusedInputCase{"AnnotateOnStandardOutputWithTheTrace",
                         {"--trace", "-", "--annotate", "/dev/stdout"},
                         2,
                         "--annotate '/dev/stdout': is standard output, where the trace goes"},
        RefusedInputCase{"TraceOnStandardOutputWithTheSummary",
                         {"--trace", "/proc/self/fd/1"},
                         2,
                         "--trace '/proc/self/fd/1': is standard output, where the summary goes"},
        RefusedInputCase{"AnnotateOnStandardError",
                         {"--annotate", "/dev/stderr"},
                         2,
                         "--annotate '/dev/stderr': is standard error, where the messages go"},
        RefusedInputCase{"AnnotateInMissingFolder",
                         {"--annotate", "@nofolder/out.png", "--trace", "@beside.csv", "--generations", "2147483647"},
                         1,
                         "--annotate '@nofolder/out.png': cannot open for writing (No such file or directory)",
                         "beside.csv"},
        RefusedInputCase{"AnnotateThroughALinkLoop",
                         {"--annotate", "@loop-a", "--generations", "2147483647"},
                         1,
                         "--annotate '@loop-a': cannot open for writing (Too many levels of symbolic links)"},
        RefusedInputCase{"AnnotateNameTooLong",
                         {"--annotate", "@" + LongName, "--generations", "2147483647"},
                         1,
                         "--annotate '@" + LongName + "': cannot open for writing (File name too long)"},
        RefusedInputCase{"AnnotateInAFolderThatIsAFile",
                         {"--annotate", "@pixel.png/out.png", "--generations", "2147483647"},
                         1,
                         "--annotate '@pixel.png/out.png': cannot open for writing (Not a directory)"}),
    [](const testing::TestParamInfo<RefusedInputCase> &info) { return info.param.name; });

TEST_F(GamatchCliTest, ZeroWidthImageIsRefusedInOneLineOfItsOwn)
{
    // The PNG library prints its complaint itself; it must end up inside the program's line.
    const Outcome outcome = run({"--picture", path("zerowidth.png")});
    EXPECT_EQ(outcome.exitCode, 1);
    const std::vector<std::string> errLines = lines(outcome.err);
    ASSERT_EQ(errLines.size(), 1u) << outcome.err;
    // Only the start is compared, because the rest of the line carries the library's own wording.
    // That this text was taken into the line, and not printed beside it, follows from the count of
    // one line above.
    EXPECT_EQ(errLines[0].rfind("gamatch-cli: --picture '" + path("zerowidth.png") + "': cannot decode the image", 0),
              0u)
        << outcome.err;
    EXPECT_EQ(outcome.out, "");
}

TEST_F(GamatchCliTest, AnnotatedPictureInAFolderWithoutWritePermissionIsRefusedBeforeTheRun)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind root";
    // Mode 0555 allows listing and entering the folder but not creating a file in it. The path is
    // otherwise valid, so permission is the only reason for the refusal.
    mkdir(path("readonly").c_str(), 0555);
    const Outcome outcome = run({"--annotate", path("readonly/out.png"), "--generations", "2147483647"});
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_EQ(outcome.err, "gamatch-cli: --annotate '" + path("readonly/out.png") +
                               "': cannot open for writing (Permission denied)\n");
    EXPECT_LT(outcome.cpuSeconds, 2.0);
}

struct HostileImageCase {
    const char *name;
    const char *option;
    const char *file; // in the hostile folder, see HostileImages.h
    int exitCode;
    // Only the start is compared, so a text that ends with a newline fixes the whole line, while
    // one such as "the PNG holds " leaves open the figures or library wording that follow.
    std::string message; // how standard error starts, after "gamatch-cli: OPTION 'FILE': "; one line in all
};

void PrintTo(const HostileImageCase &c, std::ostream *out)
{
    *out << c.name;
}

class GamatchCliHostileImageTest : public GamatchCliTest, public testing::WithParamInterface<HostileImageCase> {};

// One test serves refusals and warnings alike, since both print a single line and keep the same
// bounds. The exit code in the case tells them apart: 1 for a refused image, 0 for one used
// despite missing data.
TEST_P(GamatchCliHostileImageTest, RefusedOrWarnedWithinTheTimeAndMemoryBounds)
{
    const HostileImageCase &c = GetParam();
    const std::string file = writeHostileImage(path("hostile"), c.file);
    // Taken before the run and compared after it. The program is given the path of a real file, so
    // this shows that reading the image does not write to it.
    const std::uint32_t checksum = crc32(readFile(file));
    // A one-pixel template fits any picture: the decoder's line is the only one.
    const std::vector<std::string> onePixelTemplate = {"--template", path("pixel.png")};
    // A single generation keeps the search's share of the time and memory small, so the bounds
    // below mainly measure the reading of the image.
    std::vector<std::string> arguments = {c.option, file, "--seed", "1", "--generations", "1", "--quiet"};
    // When the case is about --template, the hostile file is the template itself and the stored
    // picture is used. A second --template would then get in its way.
    if (std::string(c.option) == "--picture")
        arguments.insert(arguments.end(), onePixelTemplate.begin(), onePixelTemplate.end());
    const Outcome outcome = run(arguments);
    EXPECT_EQ(outcome.exitCode, c.exitCode) << outcome.err;
    const std::string start = "gamatch-cli: " + std::string(c.option) + " '" + file + "': " + c.message;
    EXPECT_EQ(outcome.err.rfind(start, 0), 0u) << outcome.err;
    EXPECT_EQ(lines(outcome.err).size(), 1u) << outcome.err;
    // The stated bounds: 2 s and 300 MB for any input up to 16 MB.
    EXPECT_LT(outcome.cpuSeconds, 2.0);
    EXPECT_LT(outcome.maxResidentKb, 300 * 1024);
    EXPECT_EQ(crc32(readFile(file)), checksum) << "the input was changed";
}

const std::string OverTheLimit = " pixels, over the limit of 32767 pixels on a side or 33554432 pixels in all";

INSTANTIATE_TEST_SUITE_P(
    Files, GamatchCliHostileImageTest,
    testing::Values(
        HostileImageCase{"ProgressiveJpegOfTenThousandScans", "--picture", "scans.jpg", 1,
                         "the JPEG has 10000 scans, over the limit of 100\n"},
        HostileImageCase{"TopDownBmp", "--picture", "topdown.bmp", 1, "the image is 8192 x 8192" + OverTheLimit},
        HostileImageCase{"GifScreenAroundOnePixel", "--template", "screen.gif", 1,
                         "the GIF screen is 8192 x 8192" + OverTheLimit},
        HostileImageCase{"GifSecondFrameBeyondTheLimit", "--picture", "latescreen.gif", 1,
                         "the GIF frame is 9000 x 9000" + OverTheLimit},
        HostileImageCase{"PngOfInflatingText", "--picture", "ztxt.png", 1, "the PNG holds "},
        HostileImageCase{"IconHoldingAHugePng", "--picture", "huge-icon.ico", 1,
                         "the icon is 30000 x 30000" + OverTheLimit},
        HostileImageCase{"SvgDrawing", "--picture", "drawing.svg", 1,
                         "SVG drawings are not read: the time to draw one has no bound\n"},
        HostileImageCase{"BmpWithMissingRows", "--picture", "missing-rows.bmp", 0,
                         "decoded despite a warning: the pixel data is cut short: the file holds 10 of 30 rows; "
                         "the others are black\n"},
        HostileImageCase{"Os2BmpWithMissingRows", "--picture", "os2-missing-rows.bmp", 0,
                         "decoded despite a warning: the pixel data is cut short: the file holds 10 of 30 rows; "
                         "the others are black\n"},
        HostileImageCase{"Rle8BmpWithMissingRows", "--picture", "rle8-missing-rows.bmp", 0,
                         "decoded despite a warning: the pixel data is cut short: the file holds 10 of 30 rows; "
                         "the others are black\n"},
        HostileImageCase{"XbmWithMissingRows", "--template", "missing-rows.xbm", 0,
                         "decoded despite a warning: the pixel data is cut short: the file holds 3 of 8 rows; "
                         "the others are black\n"},
        HostileImageCase{"TruncatedPng", "--picture", "truncated.png", 1,
                         "cannot decode the image (Unable to read image data; libpng error: "}),
    [](const testing::TestParamInfo<HostileImageCase> &info) { return info.param.name; });

// No message is stored, because these images must be read without any: standard error has to stay
// empty. They are the counterpart of the refused files and show that the checks do not turn away
// images within the limits.
struct ReadableHostileImageCase {
    const char *name;
    const char *file; // in the hostile folder, see HostileImages.h
};

void PrintTo(const ReadableHostileImageCase &c, std::ostream *out)
{
    *out << c.name;
}

class GamatchCliReadableHostileImageTest : public GamatchCliTest,
                                           public testing::WithParamInterface<ReadableHostileImageCase> {};

TEST_P(GamatchCliReadableHostileImageTest, UsedWithinTheMemoryBound)
{
    // The file is made in the test and not in the shared set-up, so the other tests do not spend
    // time on it.
    const std::string file = writeHostileImage(path("hostile"), GetParam().file);
    // With a one-pixel template, which fits any picture and so warns of nothing.
    const Outcome outcome =
        run({"--picture", file, "--template", path("pixel.png"), "--seed", "1", "--generations", "1", "--quiet"});
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
    EXPECT_EQ(outcome.err, "");
    // The stated bound for any input up to 16 MB; the text is never inflated.
    // It is the Release program's: AddressSanitizer's shadow memory and
    // quarantine add half again to an image decoded whole.
#if !defined(GAMATCH_ADDRESS_SANITIZER)
    EXPECT_LT(outcome.maxResidentKb, 300 * 1024);
#endif
}

INSTANTIATE_TEST_SUITE_P(
    Files, GamatchCliReadableHostileImageTest,
    testing::Values(ReadableHostileImageCase{"PngOfInflatingTextWithinTheLimit", "text-under-limit.png"},
                    ReadableHostileImageCase{"Rgba64Png", "rgba64.png"},
                    ReadableHostileImageCase{"Rgba64PngOfInflatingText", "rgba64-text.png"}),
    [](const testing::TestParamInfo<ReadableHostileImageCase> &info) { return info.param.name; });

struct CutOffOutputCase {
    const char *name;
    const char *option;
    const char *file;
};

void PrintTo(const CutOffOutputCase &c, std::ostream *out)
{
    *out << c.name;
}

class GamatchCliCutOffTest : public GamatchCliTest, public testing::WithParamInterface<CutOffOutputCase> {};

// A write can fail long after the file was opened without trouble, and the program has to notice
// that as well. It must then report the output by its option and name and must not print a summary
// of a finished run.
TEST_P(GamatchCliCutOffTest, OutputCutOffMidwayFailsWithExitOne)
{
    // The file may hold only 1000 bytes: the trace fills it some lines into
    // the run, the annotated picture part of the way through.
    const CutOffOutputCase &c = GetParam();
    RunSetup setup;
    // The seed's full trace cannot fit: its 72 rows of seven fields need at least 7 characters, 6
    // commas and a newline each, which is 1008 bytes before the header is counted. The error line
    // on standard error stays well below the limit.
    setup.fileSizeLimit = 1000;
    const Outcome outcome = run({c.option, path(c.file), "--seed", std::to_string(GoalSeed)}, setup);
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_EQ(outcome.err, "gamatch-cli: " + std::string(c.option) + " '" + path(c.file) +
                               "': write failed (File too large)\n");
    EXPECT_EQ(outcome.out, "");
}

INSTANTIATE_TEST_SUITE_P(Outputs, GamatchCliCutOffTest,
                         testing::Values(CutOffOutputCase{"Trace", "--trace", "cut.csv"},
                                         CutOffOutputCase{"Annotate", "--annotate", "cut.png"}),
                         [](const testing::TestParamInfo<CutOffOutputCase> &info) { return info.param.name; });

TEST_F(GamatchCliTest, SummaryToFullStandardOutputFails)
{
    RunSetup setup;
    // Opening this device succeeds, but a write to it fails with "No space left on device".
    // Buffered output may meet that error only when it is flushed, so the program has to check the
    // result at the end as well.
    setup.stdoutPath = "/dev/full";
    const Outcome outcome = run({"--seed", "1", "--generations", "2"}, setup);
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_EQ(outcome.err, "gamatch-cli: cannot write the summary to standard output\n");
}

TEST_F(GamatchCliTest, ClosedStandardOutputFailsForTheTraceAndForTheSummary)
{
    RunSetup setup;
    setup.closeStdout = true;
    // Standard output would receive the trace here, so the failure is reported for --trace with
    // the system's reason. In the second run it would receive the summary, which has a message of
    // its own.
    const Outcome trace = run({"--trace", "-", "--seed", "1", "--generations", "2"}, setup);
    EXPECT_EQ(trace.exitCode, 1);
    EXPECT_EQ(trace.err, "gamatch-cli: --trace '-': write failed (Bad file descriptor)\n");
    const Outcome summary = run({"--seed", "1", "--generations", "2"}, setup);
    EXPECT_EQ(summary.exitCode, 1);
    EXPECT_EQ(summary.err, "gamatch-cli: cannot write the summary to standard output\n");
}

TEST_F(GamatchCliTest, AnnotatedPictureShowsTheEliteInBlueOverTheGrayPicture)
{
    const Outcome outcome = run({"--seed", std::to_string(GoalSeed), "--annotate", path("annotated.png")});
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
    const QImage annotated(QString::fromStdString(path("annotated.png")), "PNG");
    ASSERT_FALSE(annotated.isNull());
    // The result has the size of the stored picture, so drawing neither scales nor crops it.
    EXPECT_EQ(annotated.size(), QSize(721, 175));
    int blue = 0;
    int gray = 0;
    for (int y = 0; y < annotated.height(); ++y) {
        for (int x = 0; x < annotated.width(); ++x) {
            const QRgb pixel = annotated.pixel(x, y);
            blue += pixel == qRgb(0, 0, 255);
            // A pixel counts as gray when its three channels are equal, so black and white count
            // too, while pure blue does not.
            gray += qRed(pixel) == qGreen(pixel) && qGreen(pixel) == qBlue(pixel);
        }
    }
    EXPECT_GT(blue, 4 * 32) << "the elite's outline, 2 pixels wide";
    // Nine tenths of 721 * 175 = 126175 is 113557 in whole numbers. The outlines and the legend
    // may colour the remaining tenth; more than that would mean the picture was not drawn in gray.
    EXPECT_GT(gray, 721 * 175 * 9 / 10);
}

TEST_F(GamatchCliTest, HelpAndVersionGoToStandardOutputWithExitZero)
{
    const Outcome help = run({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    // Only the beginning is fixed, so options can be added to the help text, and the version
    // number can change, without touching this test.
    EXPECT_EQ(help.out.rfind("Usage: gamatch-cli", 0), 0u) << help.out;
    EXPECT_EQ(help.err, "");
    const Outcome version = run({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out.rfind("gamatch-cli ", 0), 0u) << version.out;
}

} // namespace
