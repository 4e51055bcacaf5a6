#include "OutputFiles.h"

#include "WholeFile.h"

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
};

std::string label(const Output &output)
{
    return std::string(output.option) + " " + quotedText(output.path);
}

} // namespace

OutputCheck checkOutputs(const CliOptions &options)
{
    const bool traceToStdout = options.tracePath == "-";
    std::vector<Output> outputs = {{"--trace", traceToStdout ? std::string() : options.tracePath.value_or(""), {}, 0},
                                   // Many pictures are annotated into a folder, checked with them.
                                   {"--annotate", options.folderRun ? std::string() : options.annotatePath, {}, 0},
                                   {"--results", options.resultsPath, {}, 0},
                                   {"--report", options.reportPath, {}, 0}};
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
    return {};
}
