// The command-line options, each declared once: its name, what the help calls
// its value, whether "merge" takes it, how its value is read and its help
// text. The parser and the help page are both made from these rows.
#pragma once

#include "CliOptions.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

// Reads the value of the option `name` (empty for a flag) into `options`; returns the
// problem in one line, or an empty string.
using ReadOptionValue = std::string (*)(std::string_view name, std::string_view value, CliOptions &options);

enum class CliRowKind {
    Option,
    Heading, // a section title of the help page, after a blank line
    Note,    // a line of the help page among the options
};

struct CliOptionRow {
    CliRowKind kind = CliRowKind::Option;
    std::string_view name;      // "--seed"; empty for a heading or a note
    std::string_view valueName; // the value in the help ("S"); empty for a flag, which takes no value
    bool forMerge = false;      // also an option of "merge"
    bool repeatable = false;    // may be given more than once; read once for each
    ReadOptionValue read = nullptr;
    // The help: each '\n' starts a line in the help column. A heading's or a note's text.
    std::string_view help;

    bool isOption() const { return kind == CliRowKind::Option; }
    bool takesValue() const { return !valueName.empty(); }
};

// Every row, in the order of the help page.
std::span<const CliOptionRow> cliOptionRows();

// The option named `name` ("--seed"), or null.
const CliOptionRow *findCliOption(std::string_view name);

