// The command line of the headless runner, parsed into plain values. The
// parser never exits, prints or throws on bad input: it returns the first
// problem as one line, so it can be called on any argument list.
#pragma once

#include "BatchPlan.h"
#include "Placement.h"
#include "QuotedText.h"
#include "RunTracker.h"
#include "SearchConfiguration.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

enum CliExitCode : int {
    ExitSuccess = 0,
    // A file that cannot be read, decoded or written, or an image the search cannot take.
    ExitFileError = 1,
    ExitUsageError = 2,
    // A run over many pictures searched every picture it could read, but not all.
    ExitSomePicturesUnread = 3,
    // Ended early by Ctrl-C or SIGTERM: 128 + the signal's number, as shells report it.
    ExitInterrupted = 130,
    ExitTerminated = 143,
};

enum class CliCommand {
    Search, // one run, or a batch of runs
    Merge,  // results files back into one summary and report
};

// The most runs one batch may plan: a bound on memory, not on patience.
inline constexpr int MaxBatchRuns = 1000000;
inline constexpr int MaxJobs = 1024;

struct CliOptions {
    CliCommand command = CliCommand::Search;
    std::string picturePath;  // empty: the stored picture; else the first of picturePaths
    // Every picture named, in order: files and folders (--picture, and the
    // files on the command line that are not the template).
    std::vector<std::string> picturePaths;
    std::string pictureListPath; // a file naming pictures, one a line; empty: none
    // Many pictures searched one by one: several named, a folder, or a list.
    bool folderRun = false;
    std::string templatePath; // empty: the stored template
    // One value each for a single run; a batch runs every combination. A
    // swept option's list is empty when not given, for the configuration's
    // value (the default search's or the preset's).
    SettingLists lists;
    std::optional<std::uint32_t> seed; // none: taken from the clock (a batch starts at 1)
    std::optional<int> runs;
    std::optional<std::vector<std::uint32_t>> seedList; // --seeds, as given
    std::optional<int> jobs; // none: one per core
    std::optional<Placement> truth; // shift, scale and signed angle; no centre
    bool truthAbsent = false;       // --truth absent
    Tolerance tolerance;
    bool toleranceGiven = false; // --tolerance means nothing without a placement to measure against
    std::optional<std::string> tracePath; // "-" is standard output
    std::string annotatePath; // empty: no annotated picture
    std::string resultsPath;  // empty: no results file
    std::string reportPath;   // empty: no report
    std::optional<std::pair<int, int>> shard; // (K, N): the K-th of N parts
    std::vector<std::string> mergeFiles;
    // The search components: --robust chooses the preset for photographs,
    // the others change one component each.
    // Their rows set the request's members themselves; the swept options'
    // values join it for each run (requestFor).
    SearchRequest request;
    bool json = false;
    bool quiet = false;
    bool help = false;
    bool helpMarkdown = false;
    bool version = false;

    void addPicture(std::string path);

    // Whether the options ask for many runs (or for what only a batch writes)
    // rather than for today's single run.
    bool isBatch() const;
    // The seeds of a batch in the order given: --seeds, or S .. S + runs - 1
    // with S from --seed or 1.
    std::vector<std::uint32_t> batchSeeds() const;
    // What the search options ask for besides the values of a setting.
    const SearchRequest &baseRequest() const { return request; }
    // The values of the settings a batch runs, each list as given.
    const SettingLists &settingLists() const { return lists; }
    // Whether the option was given; its first value, for a single run.
    bool given(SweptOption option) const { return !lists.of(option).empty(); }
    int firstWhole(SweptOption option) const { return static_cast<int>(lists.of(option).front().low); }
    // The first value of each list: a single run's setting.
    RunSetting firstSetting() const;
    // That setting resolved on the base request for a picture of this size:
    // a single run's configuration. parseCliOptions has refused every
    // setting that resolveSearch refuses.
    SearchConfiguration configuration(int pictureWidth, int pictureHeight) const;
    // What every run asks for besides its setting: the base request, and the
    // truth and tolerance it is judged by.
    RunConditions runConditions() const;
};

struct CliParseResult {
    CliOptions options;
    // One line naming the option and what is wrong; empty when parsing succeeded.
    std::string error;
};

// Parses the arguments after the program name. Values follow their option as
// the next argument or after '='; a next argument starting with "--" is not
// taken as a value. Each option may be given once, --picture as often as
// wanted. Arguments that are no option name files: with --template each is a
// picture; without, the first is a picture and a second the template. Unknown
// options and missing values are reported before bad values.
CliParseResult parseCliOptions(const std::vector<std::string> &arguments);

// The text of --help, ending in a newline.
std::string cliHelpText();
// The manual of every option in Markdown (--help-markdown), ending in a newline.
std::string cliOptionManual();
