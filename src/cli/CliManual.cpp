// The option manual in Markdown, made from the option table like --help:
// docs/manual-options.md is this page, and a test keeps the two equal.
#include "CliOptionTable.h"
#include "CliOptions.h"

namespace {

// One line of a table cell: the help's line breaks become spaces, and a
// '|' is escaped so that it does not end the cell.
std::string cell(std::string_view text)
{
    std::string escaped;
    for (const char c : text) {
        if (c == '|')
            escaped += "\\|";
        else
            escaped += c == '\n' ? ' ' : c;
    }
    return escaped;
}

std::string kindOf(const CliOptionRow &row)
{
    if (!row.takesValue())
        return "flag";
    if (row.swept && sweptOptions()[static_cast<std::size_t>(*row.swept)].range)
        return "ranges MIN,MAX apart by `:`";
    if (row.lowest)
        return std::string(row.whole ? "whole number" : "real") + (row.sweepable ? "s, a comma list" : "");
    return "text";
}

std::string boundsOf(const CliOptionRow &row)
{
    if (!row.lowest || !row.highest)
        return {};
    const std::string bounds = boundText(*row.lowest) + " to " + boundText(*row.highest);
    return row.swept && sweptOptions()[static_cast<std::size_t>(*row.swept)].range ? "each end " + bounds : bounds;
}

std::string defaultOf(const CliOptionRow &row)
{
    if (row.swept) {
        const SweptOptionInfo &info = sweptOptions()[static_cast<std::size_t>(*row.swept)];
        return info.byDefault ? sweptValueArgument(info, *info.byDefault) : std::string();
    }
    return row.byDefault ? boundText(*row.byDefault) : std::string();
}

std::string tableRow(const CliOptionRow &row)
{
    const std::string name = "`" + std::string(row.name) + (row.takesValue() ? " " + std::string(row.valueName) : "") + "`";
    const std::string sets = row.sets.empty() ? std::string() : "`" + std::string(row.sets) + "`";
    std::string notes = row.forMerge ? " *(also for `merge`)*" : "";
    notes += row.repeatable ? " *(may be given more than once)*" : "";
    return "| " + cell(name) + " | " + kindOf(row) + " | " + boundsOf(row) + " | " + cell(defaultOf(row)) + " | "
        + (row.sweepable ? "yes" : "") + " | " + sets + " | " + cell(filledHelp(row)) + notes + " |\n";
}

constexpr std::string_view TableHead = "| Option | Value | Bounds | Default | Batch sweeps | Sets | What it does |\n"
                                       "|---|---|---|---|---|---|---|\n";

} // namespace

std::string cliOptionManual()
{
    std::string page = "# gamatch-cli options\n\n"
                       "Every option of `gamatch-cli`, made by `gamatch-cli --help-markdown` from the rows of\n"
                       "`src/cli/CliOptionTable.cpp`, the same rows the parser and `--help` are made from; bounds\n"
                       "and defaults are the program's constants. A default left empty is the search's own choice\n"
                       "(the exact search's, or the preset's for the picture) or off. \"Batch sweeps\": a list of\n"
                       "several values runs every combination. \"Sets\": the member of the search's request or\n"
                       "settings the option sets.\n\n## Options\n\n";
    page += TableHead;
    std::string notes;
    for (const CliOptionRow &row : cliOptionRows()) {
        switch (row.kind) {
        case CliRowKind::Option:
            page += tableRow(row);
            break;
        case CliRowKind::Heading:
            page += notes.empty() ? "" : "\n" + notes;
            notes.clear();
            page += "\n## " + cell(row.help) + "\n\n" + std::string(TableHead);
            break;
        case CliRowKind::Note:
            notes += notes.empty() ? row.help : " " + row.help;
            break;
        }
    }
    if (!notes.empty())
        page += "\n" + notes + "\n";
    return page;
}
