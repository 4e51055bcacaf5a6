// The command line of the headless runner, parsed into plain values. The
// parser never exits, prints or throws on bad input: it returns the first
// problem as one line, so it can be called on any argument list.
#pragma once

#include "BatchPlan.h"
#include "Placement.h"
#include "QuotedText.h"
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
    std::string picturePath;  // empty: the stored picture
    std::string templatePath; // empty: the stored template
    // One value each for a single run; a batch runs every combination.
    std::vector<int> populationSizes{DefaultSearchSettings.populationSize};
    // These and the lists of the search components below: empty when not
    // given, for the configuration's value (the default search's or the preset's).
    std::vector<int> generations;
    std::vector<double> crossRates{DefaultSearchSettings.crossRate};
    std::vector<double> mutationRates{DefaultSearchSettings.mutationRate};
    std::vector<double> stopFitness;
    std::vector<int> stallGenerations; // 0: off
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
    bool robust = false;
    std::vector<int> bits;
    std::optional<bool> invariantFitness;
    bool mask = false;
    bool refine = false;
    std::vector<int> restarts;
    bool pyramid = false;
    std::vector<int> candidates;
    std::vector<int> instances;
    bool occlusion = false;
    bool matchBlur = false;
    bool allRestarts = false;
    bool poseGrid = false;
    // MIN,MAX each; empty when not given, for the searched poses' default.
    std::vector<std::pair<double, double>> scaleRanges;
    std::vector<std::pair<double, double>> angleRanges;
    bool json = false;
    bool quiet = false;
    bool help = false;
    bool version = false;

    // Whether the options ask for many runs (or for what only a batch writes)
    // rather than for today's single run.
    bool isBatch() const;
    // The seeds of a batch in the order given: --seeds, or S .. S + runs - 1
    // with S from --seed or 1.
    std::vector<std::uint32_t> batchSeeds() const;
    // What the search options ask for besides the values of a setting.
    SearchRequest baseRequest() const;
    // The values of the settings a batch runs, each list as given.
    SettingLists settingLists() const;
    // The first value of each list: a single run's setting.
    RunSetting firstSetting() const;
    // That setting resolved on the base request for a picture of this size:
    // a single run's configuration. parseCliOptions has refused every
    // setting that resolveSearch refuses.
    SearchConfiguration configuration(int pictureWidth, int pictureHeight) const;
};

struct CliParseResult {
    CliOptions options;
    // One line naming the option and what is wrong; empty when parsing succeeded.
    std::string error;
};

// Parses the arguments after the program name. Values follow their option as
// the next argument or after '='; a next argument starting with "--" is not
// taken as a value. Each option may be given once. Unknown options and
// missing values are reported before bad values.
CliParseResult parseCliOptions(const std::vector<std::string> &arguments);

// The text of --help, ending in a newline.
std::string cliHelpText();
