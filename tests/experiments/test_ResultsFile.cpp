// Results files read from the file system within their bounds: the byte
// limit holds for streams that state no size, the line limit for any line.
#include "ResultsFile.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

namespace {

// Runs readResultsFile on paths in the file system and checks the number of records or the error
// text it returns. SetUp makes a temporary folder and formats one valid record line, which the
// tests join to the header to build their input. write() stores such text in the folder and
// returns the path to read. The last test reads from a pipe that a thread keeps filling, so the
// byte limit alone can end that read.
class ResultsCsvFileTest : public testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X characters in place, so the pattern has to be a writable array.
        char pattern[] = "/tmp/gamatch-results-file-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        RunRecord record;
        record.bestFitnessSteps = {{0, 0.5}};
        line = resultsLine(record);
    }
    void TearDown() override { std::system(("rm -rf '" + folder + "'").c_str()); }

    std::string write(const std::string &name, const std::string &text) const
    {
        const std::string path = folder + "/" + name;
        // The temporary stream is closed at the end of this statement, so the text is on disk
        // before the path is handed out.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    std::string folder;
    std::string line;
};

TEST_F(ResultsCsvFileTest, ReadsAsTheTextReaderWithOrWithoutTheLastNewline)
{
    const std::string text = std::string(ResultsHeader) + "\n" + line + "\n" + line;
    EXPECT_EQ(readResultsFile(write("a.csv", text)).records.size(), 2u);
    EXPECT_EQ(readResultsFile(write("b.csv", text + "\n")).records.size(), 2u);
}

struct LimitCase {
    const char *name;
    std::string body; // after the header line; "LINE" stands for a valid line
    ResultsFileLimits limits;
    std::string error;
};

TEST_F(ResultsCsvFileTest, BoundsAndRefusalsNameTheirCause)
{
    const LimitCase cases[] = {
        {"a line over the line limit", "LINE\n" + std::string(2000, '1') + "\n", {1LL << 30, 1000},
         "line 3: longer than 1000 bytes"},
        {"a file over the byte limit", "LINE\nLINE\nLINE\n", {100, 1 << 20},
         "the file is larger than the limit of 100 bytes"},
        {"no header", "", {}, "line 1: not a results file (the header differs)"},
    };
    for (const LimitCase &c : cases) {
        std::string body = c.body;
        // The search restarts at 0 after each replacement, so it ends only because a record line
        // does not itself contain "LINE".
        for (std::size_t at; (at = body.find("LINE")) != std::string::npos;)
            body.replace(at, 4, line);
        // An empty body drops the header too, which makes that case a file of zero bytes.
        const std::string header = c.body.empty() ? std::string() : std::string(ResultsHeader) + "\n";
        EXPECT_EQ(readResultsFile(write("case.csv", header + body), c.limits).error, c.error) << c.name;
    }
    EXPECT_EQ(readResultsFile(folder).error, "is a folder, not a results file");
    EXPECT_EQ(readResultsFile(folder + "/none.csv").error, "no such file");
}

TEST_F(ResultsCsvFileTest, EndlessStreamStopsAtTheByteLimit)
{
    // The writer learns that the reader went away from EPIPE, not a signal.
    signal(SIGPIPE, SIG_IGN);
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    // Writes valid lines until the reader goes away.
    std::thread writer([&] {
        std::string text = std::string(ResultsHeader) + "\n";
        while (::write(ends[1], text.data(), text.size()) >= 0)
            text = line + "\n";
        close(ends[1]);
    });
    const ResultsReadResult read = readResultsFile("/dev/fd/" + std::to_string(ends[0]), {100000, 1 << 20});
    // Must come before the join: the writer may be blocked on a full pipe, and its write fails
    // only once no read end is open.
    close(ends[0]);
    writer.join();
    EXPECT_EQ(read.error, "the file is larger than the limit of 100000 bytes");
    EXPECT_TRUE(read.records.empty());
}

} // namespace
