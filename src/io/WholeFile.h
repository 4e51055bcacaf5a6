// Writing a file in one piece with every failure seen: a short write, a
// failed flush and a failed close (a full disk, a quota, a network file
// system reporting late) each make the file count as not written. Errors
// are the reason alone, without the file's name, for the caller's message.
// Also the two ways to write that a kill or a power cut cannot leave broken:
// replacing a file whole, and a journal written line by line.
#pragma once

#include <QByteArrayView>

#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>

#include <sys/types.h>

// Creates or truncates `path`, the bytes passed to the operating system as
// they are, and writes `bytes` to it. Writes in place, so that devices and
// pipes work as outputs; a failure can leave a partial file. Returns an
// empty string on success, else "cannot open for writing (reason)" or
// "write failed (reason)".
std::string writeWholeFile(const std::string &path, QByteArrayView bytes);

// The two halves, for an output opened before the work so that a bad path
// costs no run. openForWriting returns null with `error` set to "cannot
// open for writing (reason)"; writeAndClose writes `bytes`, closes `file`
// whatever happens and returns an empty string or "write failed (reason)".
std::FILE *openForWriting(const std::string &path, std::string &error);
std::string writeAndClose(std::FILE *file, QByteArrayView bytes);

// The folder part of `path` ("." for a bare name, "/" at the root) and the
// name within it.
std::string folderOf(const std::string &path);
std::string nameOf(const std::string &path);

// The name a chain of symbolic links ends at, whether that file exists yet
// or not (a link to a file still to be created creates its target).
std::string followLinks(std::string path);

// True when `path` is a device, a pipe or a socket: such an output is
// written in place, since it cannot be replaced by a file.
bool isWrittenInPlace(const std::string &path);

// Whether replaceWholeFile can work: "" or "cannot replace it (reason)"
// when the folder of the file `path` leads to cannot take a new file, or
// the name of the temporary file beside it would be too long.
std::string replaceableCheck(const std::string &path);

// "" when the longest name replaceWholeFile and LineJournal::create derive
// from `path` (the hidden temporary .NAME.tmp-PID-N beside the file it
// leads to) fits the folder's file system; else the reason, such as "its
// temporary file's name would be 271 bytes, over the limit of 255".
std::string temporaryNameCheck(const std::string &path);

// A batch's journal is its results file's name with this added.
inline constexpr std::string_view JournalSuffix = ".partial";
// The journal of the results file `path` leads to.
std::string journalOf(const std::string &path);

// Replaces the file `path` leads to with `bytes`, so that whatever stops the
// program (a kill, a crash, a power cut) it holds either its earlier content
// or all of the new: writes a hidden temporary file beside it, syncs it,
// renames it over the target and syncs the folder. The file keeps its
// permissions; a new one gets those open() gives. Returns "" or "write
// failed (reason)"; the temporary file is removed on failure.
std::string replaceWholeFile(const std::string &path, QByteArrayView bytes);

// Reads the file `path` ("-": standard input) whole into `text`, at most
// `maxBytes`: a stream without end must not exhaust the memory. Returns ""
// or "cannot open the file (reason)", "cannot read the file (reason)", "is
// a folder", "the file is larger than the limit of N bytes".
std::string readWholeText(const std::string &path, long long maxBytes, std::string &text);

// A file of lines for a reader after a crash: created new, never over an
// existing file; each line handed to the system in one write, so a kill
// never leaves half of one; synced with the first line a second or more
// after the last sync, and when finished, so a power cut loses only the
// latest lines. Not thread-safe: callers take turns.
class LineJournal {
public:
    LineJournal() = default;
    ~LineJournal();
    LineJournal(const LineJournal &) = delete;
    LineJournal &operator=(const LineJournal &) = delete;

    // Creates the file holding `firstLine` and its newline: it appears with
    // that line or not at all. "" or "cannot create (reason)", "File
    // exists" when it already does.
    std::string create(const std::string &path, std::string_view firstLine);
    bool isOpen() const { return descriptor >= 0; }
    // The first failure to write a line; empty while all went well.
    const std::string &error() const { return firstError; }
    // Writes `line` and its newline; "" or "write failed (reason)". After a
    // failure the journal takes no more lines.
    std::string append(std::string_view line);
    // Syncs and closes, keeping the file for its reader; "" or "write
    // failed (reason)" for this or an earlier failure.
    std::string finish();
    // Closes and removes the file, once what it held is safe elsewhere.
    void discard();

private:
    std::string path;
    int descriptor = -1;
    off_t wholeSize = 0; // the bytes of the lines written whole
    std::string firstError;
    std::chrono::steady_clock::time_point lastSync;
};
