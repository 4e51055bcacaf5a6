// Whole-file writing: the bytes land exactly, and each way a write can fail
// is reported in the wording the command line prints.
#include "WholeFile.h"

#include "TextFiles.h"

#include <QByteArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

namespace {

class WholeFileTest : public ::testing::Test {
protected:
    std::string path(const char *name) const { return folder.filePath(name).toStdString(); }

    QTemporaryDir folder;
};

TEST_F(WholeFileTest, WritesTheBytesExactlyAndReplacesAnOldFile)
{
    const QByteArray bytes("first\0line\n\xff", 12);
    EXPECT_EQ(writeWholeFile(path("out.bin"), "an older and longer content"), "");
    EXPECT_EQ(writeWholeFile(path("out.bin"), bytes), "");
    EXPECT_EQ(readFile(path("out.bin")), bytes.toStdString());
}

TEST_F(WholeFileTest, NothingToWriteLeavesAnEmptyFile)
{
    EXPECT_EQ(writeWholeFile(path("empty"), QByteArrayView()), "");
    EXPECT_EQ(readFile(path("empty")), "");
}

TEST_F(WholeFileTest, AFileThatCannotBeOpenedNamesTheReason)
{
    EXPECT_EQ(writeWholeFile(path("missing/out.png"), "x"), "cannot open for writing (No such file or directory)");
    EXPECT_EQ(writeWholeFile(path(""), "x"), "cannot open for writing (Is a directory)");
}

TEST_F(WholeFileTest, AWriteThatFailsIsSeenEvenWhenOnlyTheFlushFails)
{
    // A few bytes fit in the stream's buffer: only the flush meets the full device.
    EXPECT_EQ(writeWholeFile("/dev/full", "x"), "write failed (No space left on device)");
    EXPECT_EQ(writeWholeFile("/dev/full", QByteArray(1 << 20, 'x')), "write failed (No space left on device)");
}

TEST_F(WholeFileTest, AnOutputOpenedEarlierIsWrittenAndClosedLater)
{
    std::string error;
    std::FILE *file = openForWriting(path("later.csv"), error);
    ASSERT_NE(file, nullptr) << error;
    EXPECT_EQ(error, "");
    EXPECT_EQ(writeAndClose(file, "a,b\n"), "");
    EXPECT_EQ(readFile(path("later.csv")), "a,b\n");

    EXPECT_EQ(openForWriting(path("missing/later.csv"), error), nullptr);
    EXPECT_EQ(error, "cannot open for writing (No such file or directory)");
}

} // namespace
