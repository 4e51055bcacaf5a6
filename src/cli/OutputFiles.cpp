#include "OutputFiles.h"

#include "WholeFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <optional>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// What a name will write to: an existing file, or a name in an existing
// folder for a file still to be created.
struct Target {
    dev_t device = 0;
    ino_t inode = 0;
    std::string newName; // empty for an existing file
    bool mayClash = false; // writes to a character device never harm each other
};

bool operator==(const Target &a, const Target &b)
{
    return a.mayClash && b.mayClash && a.device == b.device && a.inode == b.inode && a.newName == b.newName;
}

// The target of an output name, or the errno that keeps it from being written.
std::optional<Target> outputTarget(const std::string &path, int &errorNumber)
{
    struct stat status {};
    if (stat(path.c_str(), &status) == 0) {
        if (S_ISDIR(status.st_mode)) {
            errorNumber = EISDIR;
            return std::nullopt;
        }
        if (access(path.c_str(), W_OK) != 0) {
            errorNumber = errno;
            return std::nullopt;
        }
        return Target{status.st_dev, status.st_ino, {}, !S_ISCHR(status.st_mode) && !S_ISBLK(status.st_mode)};
    }
    if (errno != ENOENT) {
        errorNumber = errno;
        return std::nullopt;
    }
    const std::string resolved = followLinks(path);
    const std::string folder = folderOf(resolved);
    struct stat folderStatus {};
    if (stat(folder.c_str(), &folderStatus) != 0 || access(folder.c_str(), W_OK | X_OK) != 0) {
        errorNumber = errno;
        return std::nullopt;
    }
    return Target{folderStatus.st_dev, folderStatus.st_ino, nameOf(resolved), true};
}

std::optional<Target> existingFile(const std::string &path)
{
    struct stat status {};
    if (path.empty() || stat(path.c_str(), &status) != 0)
        return std::nullopt;
    return Target{status.st_dev, status.st_ino, {}, !S_ISCHR(status.st_mode) && !S_ISBLK(status.st_mode)};
}

std::optional<Target> openStream(int descriptor)
{
    struct stat status {};
    if (fstat(descriptor, &status) != 0)
        return std::nullopt;
    return Target{status.st_dev, status.st_ino, {}, !S_ISCHR(status.st_mode) && !S_ISBLK(status.st_mode)};
}

struct Output {
    const char *option;
    std::string path;
    std::optional<Target> target;
    int errorNumber = 0;
    bool replaced = false; // written whole at the end through a temporary file beside it
};

std::string label(const Output &output)
{
    return std::string(output.option) + " " + quotedText(output.path);
}

bool endsWith(const std::string &text, std::string_view suffix)
{
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool isInputOfMerge(const std::string &path, const CliOptions &options)
{
    const std::optional<Target> file = existingFile(path);
    return options.command == CliCommand::Merge && file
        && std::any_of(options.mergeFiles.begin(), options.mergeFiles.end(),
                       [&](const std::string &input) { return existingFile(input) == file; });
}

// Why an output would take a batch's runs: it is a journal, or a batch
// journals beside it and replaces it at its end. A merge that reads the
// journal may write beside it: all it writes a running batch writes again.
std::string journalClash(const Output &output, const CliOptions &options)
{
    struct stat status {};
    const std::string target = followLinks(output.path);
    if (endsWith(target, JournalSuffix) && lstat(target.c_str(), &status) == 0 && S_ISREG(status.st_mode))
        return "is the journal of a batch that did not end or still runs; merge it into another file, or remove it "
               "first";
    const std::string journal = journalOf(output.path);
    if (lstat(journal.c_str(), &status) == 0 && !isInputOfMerge(journal, options))
        return journalLeftText(journal);
    return {};
}

// Whether the names derived from a replaced output fit: its temporary
// file's, and a batch's journal's with its own temporary file.
std::string derivedNameProblem(const Output &output, const CliOptions &options)
{
    if (std::string tooLong = temporaryNameCheck(output.path); !tooLong.empty())
        return "cannot replace it (" + tooLong + ")";
    const bool journalled = options.command != CliCommand::Merge && std::string_view(output.option) == "--results";
    if (std::string tooLong = temporaryNameCheck(journalOf(output.path)); journalled && !tooLong.empty())
        return "the journal " + quotedText(journalOf(output.path)) + ": cannot create it (" + tooLong + ")";
    return {};
}

} // namespace

std::string journalLeftText(const std::string &journal)
{
    return "the journal " + quotedText(journal)
        + " exists, left by a batch that did not end or still runs; merge or remove it first";
}

OutputCheck checkOutputs(const CliOptions &options)
{
    const bool traceToStdout = options.tracePath == "-";
    std::vector<Output> outputs = {{"--trace", traceToStdout ? std::string() : options.tracePath.value_or(""), {}, 0},
                                   // Many pictures are annotated into a folder, checked with them.
                                   {"--annotate", options.folderRun ? std::string() : options.annotatePath, {}, 0},
                                   {"--results", options.resultsPath, {}, 0, true},
                                   {"--report", options.reportPath, {}, 0, true}};
    const char *const outputNames[] = {"the trace file itself", "the annotated picture itself",
                                       "the results file itself", "the report itself"};
    for (Output &output : outputs) {
        if (!output.path.empty())
            output.target = outputTarget(output.path, output.errorNumber);
    }

    // Writing an output over an input, over another output or into a
    // stream the program writes itself would destroy one of them unseen.
    struct Taken {
        std::optional<Target> target;
        std::string what;
    };
    std::vector<Taken> taken = {
        {existingFile(options.picturePath), "the picture file itself"},
        {existingFile(options.templatePath), "the template file itself"},
        {openStream(STDOUT_FILENO),
         traceToStdout ? "standard output, where the trace goes" : "standard output, where the summary goes"},
        {openStream(STDERR_FILENO), "standard error, where the messages go"},
    };
    for (const std::string &input : options.mergeFiles)
        taken.push_back({existingFile(input), "an input of merge"});
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        for (const Taken &other : taken) {
            if (outputs[i].target && other.target && *outputs[i].target == *other.target)
                return {ExitUsageError, label(outputs[i]) + ": is " + other.what};
        }
        // Each later output is compared with the earlier ones too.
        taken.push_back({outputs[i].target, outputNames[i]});
    }

    for (const Output &output : outputs) {
        if (!output.path.empty() && !output.target)
            return {ExitFileError, label(output) + ": cannot open for writing (" + std::strerror(output.errorNumber) + ")"};
    }
    // Devices and pipes are written in place: they have no journal and no temporary file.
    for (const Output &output : outputs) {
        if (output.path.empty() || !output.target->mayClash)
            continue;
        std::string problem = journalClash(output, options);
        if (problem.empty() && output.replaced && !isWrittenInPlace(output.path))
            problem = derivedNameProblem(output, options);
        if (!problem.empty())
            return {ExitFileError, label(output) + ": " + problem};
    }
    return {};
}
