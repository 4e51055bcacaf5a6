// The command line of the headless runner, parsed into plain values. The
// parser never exits, prints or throws on bad input: it returns the first
// problem as one line, so it can be called on any argument list.
#pragma once

#include "SearchSettings.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum CliExitCode : int {
    ExitSuccess = 0,
    // A file that cannot be read, decoded or written, or an image the search cannot take.
    ExitFileError = 1,
    ExitUsageError = 2,
};


struct CliOptions {
    std::string picturePath;  // empty: the stored picture
    std::string templatePath; // empty: the stored template
    int populationSize = DefaultSearchSettings.populationSize;
    int generations = DefaultSearchSettings.generations;
    double crossRate = DefaultSearchSettings.crossRate;
    double mutationRate = DefaultSearchSettings.mutationRate;
    std::optional<std::uint32_t> seed; // none: taken from the clock
    std::optional<std::string> tracePath; // "-" is standard output
    std::string annotatePath; // empty: no annotated picture
    bool quiet = false;
    bool help = false;
    bool version = false;
};

struct CliParseResult {
    CliOptions options;
    // One line naming the option and what is wrong; empty when parsing succeeded.
    std::string error;
};

// Parses the arguments after the program name. Values follow their option as
// the next argument or after '='; a next argument starting with "--" is not
// taken as a value. Each option may be given once. Stops at the first error.
CliParseResult parseCliOptions(const std::vector<std::string> &arguments);

// `text` in single quotes with control characters escaped (\n, \x0d), so
// that a message naming an argument or a file stays on one line.
std::string quotedText(std::string_view text);

// The text of --help, ending in a newline.
std::string cliHelpText();
