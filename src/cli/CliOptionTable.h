// The command-line options, each declared once: its name, what the help calls
// its value, whether "merge" takes it, how its value is read, its bounds and
// default (from the program's constants), whether a batch may sweep it, the
// member of the search's request or settings it sets, and its help text. The
// parser, the help page and the option manual are all made from these rows;
// a swept option's name, bounds, default and member come from its row of
// sweptOptions(), which the batch's settings and results columns read too.
#pragma once

#include "CliOptions.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct CliOptionRow;

// Reads the value given to the option `row` (empty for a flag) into
// `options`; returns the problem in one line, or an empty string.
using ReadOptionValue = std::string (*)(const CliOptionRow &row, std::string_view value, CliOptions &options);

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
    // The help: each '\n' starts a line in the help column. "{min}", "{max}"
    // and "{default}" stand for the bounds and the default below. A
    // heading's or a note's text.
    std::string help;
    // For a number: its bounds and its default, which the reader and the
    // help use; a real when not `whole`.
    bool whole = true;
    std::optional<double> lowest;
    std::optional<double> highest;
    std::optional<double> byDefault;
    // A batch may give several values (population, rates, sweptOptions()).
    bool sweepable = false;
    std::optional<SweptOption> swept;
    // What the option sets, as the manual names it: "SearchRequest::robust".
    std::string_view sets;

    bool isOption() const { return kind == CliRowKind::Option; }
    bool takesValue() const { return !valueName.empty(); }
};

// Every row, in the order of the help page.
std::span<const CliOptionRow> cliOptionRows();

// The option named `name` ("--seed"), or null.
const CliOptionRow *findCliOption(std::string_view name);

// The row's help with its bounds and default filled in.
std::string filledHelp(const CliOptionRow &row);
// A bound or default as the help writes it: "200", "0.01", "1,2" for a range.
std::string boundText(double value);
