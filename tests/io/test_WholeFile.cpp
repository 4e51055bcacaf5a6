// Whole-file writing: the bytes land exactly, and each way a write can fail
// is reported in the wording the command line prints. A replaced file and a
// journal are never left broken or empty, and leave nothing else behind.
#include "WholeFile.h"

#include "TextFiles.h"

#include <QByteArray>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

#include <csignal>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Each test gets a fixture of its own, and with it a new temporary folder that is removed along
// with its contents afterwards.
class WholeFileTest : public ::testing::Test {
protected:
    std::string path(const char *name) const { return folder.filePath(name).toStdString(); }

    // Every name in the folder, hidden ones too.
    QStringList names() const
    {
        // The System flag also lists pipes and broken links. Subfolders are left out, since
        // QDir::Dirs is not given.
        return QDir(folder.path()).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                             QDir::Name);
    }

    QTemporaryDir folder;
};

TEST_F(WholeFileTest, WritesTheBytesExactlyAndReplacesAnOldFile)
{
    // The zero byte would cut the content short if it were handled as a C string, and the longer
    // text written first would leave a tail if the file were not truncated.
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
    // An empty name makes path() give the folder itself.
    EXPECT_EQ(writeWholeFile(path(""), "x"), "cannot open for writing (Is a directory)");
}

TEST_F(WholeFileTest, AWriteThatFailsIsSeenEvenWhenOnlyTheFlushFails)
{
    // A few bytes fit in the stream's buffer: only the flush meets the full device.
    EXPECT_EQ(writeWholeFile("/dev/full", "x"), "write failed (No space left on device)");
    // A mebibyte does not fit in the stream's buffer, so here the failure comes during the write
    // and not at the flush.
    EXPECT_EQ(writeWholeFile("/dev/full", QByteArray(1 << 20, 'x')), "write failed (No space left on device)");
}

TEST_F(WholeFileTest, AnOutputOpenedEarlierIsWrittenAndClosedLater)
{
    std::string error;
    std::FILE *file = openForWriting(path("later.csv"), error);
    ASSERT_NE(file, nullptr) << error;
    EXPECT_EQ(error, "");
    // writeAndClose closes the file itself, so the test must not call fclose on the pointer.
    EXPECT_EQ(writeAndClose(file, "a,b\n"), "");
    EXPECT_EQ(readFile(path("later.csv")), "a,b\n");

    EXPECT_EQ(openForWriting(path("missing/later.csv"), error), nullptr);
    EXPECT_EQ(error, "cannot open for writing (No such file or directory)");
}

TEST_F(WholeFileTest, AReplacedFileHoldsTheNewBytesAndNothingIsLeftBeside)
{
    ASSERT_EQ(writeWholeFile(path("results.csv"), "the earlier and longer content\n"), "");
    EXPECT_EQ(replaceWholeFile(path("results.csv"), "new\n"), "");
    EXPECT_EQ(readFile(path("results.csv")), "new\n");
    // Replacing also works when there is no file yet.
    EXPECT_EQ(replaceWholeFile(path("fresh.csv"), "made\n"), "");
    EXPECT_EQ(readFile(path("fresh.csv")), "made\n");
    // A temporary file left in the folder, even a hidden one, would show up in this list.
    EXPECT_EQ(names(), QStringList({"fresh.csv", "results.csv"}));
}

TEST_F(WholeFileTest, AReplacedFileKeepsItsPermissionsAndTheLinkToIt)
{
    ASSERT_EQ(mkdir(path("elsewhere").c_str(), 0755), 0);
    ASSERT_EQ(writeWholeFile(path("elsewhere/target.csv"), "old\n"), "");
    ASSERT_EQ(chmod(path("elsewhere/target.csv").c_str(), 0640), 0);
    // A relative link target is resolved from the link's own folder, not from the working
    // directory of the process.
    ASSERT_EQ(symlink("elsewhere/target.csv", path("link.csv").c_str()), 0);
    EXPECT_EQ(replaceWholeFile(path("link.csv"), "new\n"), "");
    struct stat link {};
    // lstat describes the link itself, whereas the stat call below follows it. Together they show
    // that the link survived and that its target was rewritten.
    ASSERT_EQ(lstat(path("link.csv").c_str(), &link), 0);
    EXPECT_TRUE(S_ISLNK(link.st_mode));
    struct stat target {};
    ASSERT_EQ(stat(path("elsewhere/target.csv").c_str(), &target), 0);
    // The mask removes the file type bits. Mode 0640 differs from the usual default of 0644, so a
    // new file that did not take over the old mode would be noticed.
    EXPECT_EQ(target.st_mode & 07777, 0640u);
    EXPECT_EQ(readFile(path("elsewhere/target.csv")), "new\n");
}

TEST_F(WholeFileTest, AReplaceThatFailsNamesTheReasonAndLeavesNothing)
{
    EXPECT_EQ(replaceWholeFile(path("missing/results.csv"), "x"), "write failed (No such file or directory)");
    EXPECT_EQ(replaceableCheck(path("missing/results.csv")), "cannot replace it (No such file or directory)");
    // A file that does not exist yet is acceptable as long as its folder does.
    EXPECT_EQ(replaceableCheck(path("results.csv")), "");
    ASSERT_EQ(mkdir(path("folder").c_str(), 0755), 0);
    EXPECT_EQ(replaceWholeFile(path("folder"), "x"), "write failed (Is a directory)");
    // The subfolder made above is not listed by names(), so an empty list means that neither the
    // failed replacements nor the checks left a file behind.
    EXPECT_EQ(names(), QStringList());
}

TEST_F(WholeFileTest, OnlyDevicesPipesAndSocketsAreWrittenInPlace)
{
    ASSERT_EQ(writeWholeFile(path("plain.csv"), "x"), "");
    // Nothing has this pipe open, so a check that opened it for writing in the ordinary blocking
    // way would hang here.
    ASSERT_EQ(mkfifo(path("pipe").c_str(), 0644), 0);
    const struct {
        std::string path;
        bool inPlace;
    } cases[] = {{"/dev/null", true}, {"/dev/full", true}, {path("pipe"), true},
                 {path("plain.csv"), false}, {path("new.csv"), false}, {path(""), false}};
    for (const auto &c : cases)
        EXPECT_EQ(isWrittenInPlace(c.path), c.inPlace) << c.path;
}

TEST_F(WholeFileTest, AJournalAppearsWithItsFirstLineAndTakesWholeLines)
{
    LineJournal journal;
    // Lines are passed without their newline; the journal adds it, to the first line as well.
    ASSERT_EQ(journal.create(path("runs.partial"), "header"), "");
    EXPECT_EQ(readFile(path("runs.partial")), "header\n");
    EXPECT_EQ(journal.append("first"), "");
    EXPECT_EQ(journal.append("second"), "");
    // Each line is in the file as soon as it is appended, before any sync.
    EXPECT_EQ(readFile(path("runs.partial")), "header\nfirst\nsecond\n");
    EXPECT_EQ(journal.finish(), "");
    EXPECT_FALSE(journal.isOpen());
    EXPECT_EQ(readFile(path("runs.partial")), "header\nfirst\nsecond\n");
    EXPECT_EQ(names(), QStringList({"runs.partial"}));
}

TEST_F(WholeFileTest, ADiscardedJournalIsGone)
{
    LineJournal journal;
    ASSERT_EQ(journal.create(path("runs.partial"), "header"), "");
    EXPECT_EQ(journal.append("line"), "");
    journal.discard();
    EXPECT_EQ(names(), QStringList());
}

TEST_F(WholeFileTest, AJournalIsNeverCreatedOverAnExistingFile)
{
    ASSERT_EQ(writeWholeFile(path("runs.partial"), "an earlier batch's runs\n"), "");
    LineJournal journal;
    EXPECT_EQ(journal.create(path("runs.partial"), "header"), "cannot create (File exists)");
    EXPECT_FALSE(journal.isOpen());
    // Discarding after a failed create must not delete the file, because this journal did not make
    // it.
    journal.discard();
    EXPECT_EQ(readFile(path("runs.partial")), "an earlier batch's runs\n");
    EXPECT_EQ(names(), QStringList({"runs.partial"}));
    // The same object may try again after a failed create, and it then reports the new reason.
    EXPECT_EQ(journal.create(path("missing/runs.partial"), "header"), "cannot create (No such file or directory)");
}

TEST_F(WholeFileTest, AJournalThatRunsOutOfRoomKeepsOnlyWholeLines)
{
    // A file size limit of 20 bytes stands for a full disk: the third line
    // fits only in part.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit previous {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
    rlimit small = previous;
    // Only the soft limit is lowered, so the process can raise it again without privileges.
    small.rlim_cur = 20;
    // A write beyond the limit raises SIGXFSZ, which by default ends the process. With the signal
    // ignored, the write fails with an error that the journal can report.
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    LineJournal journal;
    // The limit holds for the whole process, so results are only collected here and are checked
    // after it is lifted; otherwise the test's own output to a file could fail too.
    const std::string created = journal.create(path("runs.partial"), "header");
    const std::string second = journal.append("0123456789");
    const std::string third = journal.append("abcdefghij");
    // With its newline this line needs 2 bytes and would fit exactly into the 20. It is refused
    // because the earlier failure sticks, not because room is lacking.
    const std::string later = journal.append("x");
    setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);
    EXPECT_EQ(created, "");
    EXPECT_EQ(second, "");
    EXPECT_EQ(third, "write failed (File too large)");
    EXPECT_EQ(later, third) << "no line after a failure";
    EXPECT_EQ(journal.error(), third);
    // Finishing repeats the first failure, so a caller that ignored the result of append still
    // learns of it.
    EXPECT_EQ(journal.finish(), third);
    EXPECT_EQ(readFile(path("runs.partial")), "header\n0123456789\n");
}

TEST_F(WholeFileTest, TheLongestTemporaryNameIsCheckedAgainstTheFoldersLimits)
{
    // The hidden temporary adds "." before and ".tmp-PID-100" after the name.
    const std::size_t added = 1 + std::string(".tmp-").size() + std::to_string(getpid()).size() + 4;
    const std::size_t longestFitting = 255 - added;
    EXPECT_EQ(temporaryNameCheck(path(std::string(longestFitting, 'a').c_str())), "");
    EXPECT_EQ(replaceableCheck(path(std::string(longestFitting, 'a').c_str())), "");
    const std::string over = path(std::string(longestFitting + 1, 'a').c_str());
    EXPECT_EQ(temporaryNameCheck(over), "its temporary file's name would be 256 bytes, over the limit of 255");
    EXPECT_EQ(replaceableCheck(over), "cannot replace it (its temporary file's name would be 256 bytes, over the limit "
                                      "of 255)");
    // A link's own name does not count: the temporary goes beside the file it leads to.
    ASSERT_EQ(symlink("short", over.c_str()), 0);
    EXPECT_EQ(temporaryNameCheck(over), "");
    EXPECT_EQ(journalOf(over), path("short") + ".partial");
    // A path as long as the system takes, in short names.
    std::string deep = path("");
    while (deep.size() < 4090)
        deep += "d/";
    EXPECT_EQ(temporaryNameCheck(deep + "x").rfind("its temporary file's path would be ", 0), 0u)
        << temporaryNameCheck(deep + "x");
}

} // namespace
