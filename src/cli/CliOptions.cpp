#include "CliOptions.h"

#include "CliOptionTable.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string_view>

namespace {

// Joins each value to its option ("--seed 7" becomes "--seed=7"), so that a
// value starting with '-' is never read as an option, and finds the missing
// values and the values given to options that take none.
std::string joinValues(const std::vector<std::string> &arguments, std::vector<std::string> &joined)
{
    // Counted by index because an option that takes its value from the next argument uses up two
    // entries in one pass.
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string &argument = arguments[i];
        // Without '=' the position is npos and the lookup below gets the whole argument. For
        // "--seed=7" it is 6, which leaves "--seed" to look up.
        const std::size_t equals = argument.find('=');
        const CliOptionRow *known = findCliOption(std::string_view(argument).substr(0, equals));
        if (known != nullptr && !known->takesValue() && equals != std::string::npos)
            return std::string(known->name) + ": takes no value";
        // Passed on unchanged: flags, options already joined, and whatever the table does not
        // know, such as "merge", file names or misspelt options. The unknown ones are judged after
        // CLI11 has sorted them.
        if (known == nullptr || !known->takesValue() || equals != std::string::npos) {
            joined.push_back(argument);
            continue;
        }
        // "--trace --quiet" forgot the file name; it must not write a file called "--quiet".
        if (i + 1 >= arguments.size() || arguments[i + 1].rfind("--", 0) == 0)
            return std::string(known->name) + ": missing value";
        // Only a next argument starting with "--" is refused above, so one dash is fine:
        // "--angle-range -15,15" becomes "--angle-range=-15,15", and "--trace -" works. The
        // increment skips the value so that the loop does not look at it again. A value that
        // really starts with "--" can still be given after '='.
        joined.push_back(argument + "=" + arguments[++i]);
    }
    return {};
}

// Names just the first leftover, as a problem is a single line. Leftovers exist because both
// commands are told to keep what they do not know.
std::string strayArgument(const std::vector<std::string> &remaining)
{
    if (remaining.empty())
        return {};
    const std::string &first = remaining.front();
    // Needs more than the two dashes to count as an option; a single-dash text such as "-x" is
    // reported as an argument. The part from '=' on is cut off, so "--sed=7" is reported as
    // "--sed".
    if (first.size() > 2 && first.rfind("--", 0) == 0)
        return "unknown option " + quotedText(std::string_view(first).substr(0, first.find('=')));
    return "unexpected argument " + quotedText(first);
}

// Shared by two checks in conflicts(): the number of settings alone, and settings times seeds.
std::string tooManyRuns()
{
    return "the batch has more than " + std::to_string(MaxBatchRuns) + " runs";
}

// " (with --restarts 4, --stall 0)": the values `setting` has of the options
// given several; empty when no option is.
std::string sweptValues(const SettingLists &lists, const RunSetting &setting)
{
    std::string text;
    for (const SweptOptionInfo &option : sweptOptions()) {
        const std::vector<SweptValue> &values = lists.given[static_cast<std::size_t>(option.id)];
        // Counts distinct values, not entries: "--stall 5,5" has one value, and naming it would
        // not help to tell the refused setting from the others.
        if (std::set<SweptValue>(values.begin(), values.end()).size() < 2)
            continue;
        text += text.empty() ? " (with " : ", ";
        // The pointer-like result is read without a check. That holds because the option has at
        // least two values in the lists, and the setting was made from those lists.
        text += std::string(option.option) + ' ' + sweptValueArgument(option, *setting.value(option.id));
    }
    // The bracket is closed only if one was opened, so a command without swept options adds
    // nothing to the refusal.
    return text.empty() ? text : text + ')';
}

// The first setting resolveSearch refuses, as one line; empty when none is.
// Whether a combination makes sense does not depend on the picture's size.
std::string refusedSetting(const CliOptions &options)
{
    const SettingLists lists = options.settingLists();
    const SearchRequest base = options.baseRequest();
    std::string refusal;
    // The callback returns true as long as nothing was refused and false at the first refusal,
    // whose text must not be replaced by a later one.
    forEachSetting(lists, [&](const RunSetting &setting) {
        // No picture is loaded while the arguments are parsed, so a size of 1 x 1 is passed. Only
        // the error is used; the configuration made for that size is dropped.
        const ResolvedSearch resolved = resolveSetting(base, setting, 1, 1);
        if (!resolved.error.empty())
            refusal = resolved.error + sweptValues(lists, setting);
        return refusal.empty();
    });
    return refusal;
}

// What only a single run or only a batch can do, and options that exclude each other.
std::string conflicts(const CliOptions &options)
{
    // Tests whether a seed was given, not its value, so "--seed 0" conflicts with --seeds too.
    if (options.seedList && options.seed)
        return "--seeds: give either --seeds or --seed";
    if (options.seedList && options.runs)
        return "--seeds: give either --seeds or --runs";
    // Bounded before every setting is checked.
    const std::size_t settings = settingCount(options.settingLists());
    // Checked here without the seeds, since refusedSetting below walks the settings one by one and
    // would otherwise have no bound on its work.
    if (settings > static_cast<std::size_t>(MaxBatchRuns))
        return tooManyRuns();
    if (std::string refusal = refusedSetting(options); !refusal.empty())
        return refusal;
    // One setting is enough to look at, because the measure is asked for in the base request that
    // the settings share. It has to come after refusedSetting, as configuration() returns no error
    // of its own.
    if (options.truthAbsent && options.configuration(1, 1).measure != FitnessMeasure::Correlation)
        return "--truth absent: needs the correlation (--fitness ncc or --robust), which judges presence";
    // truth is also empty after "--truth absent", so a tolerance is refused there as well: with no
    // placement there are no errors to measure.
    if (options.toleranceGiven && !options.truth)
        return "--tolerance: needs --truth X,Y,SCALE,ANGLE, the placement it measures the errors against";
    if (options.isBatch()) {
        if (options.tracePath)
            return "--trace: writes the trace of a single run, not of a batch";
        if (!options.annotatePath.empty())
            return "--annotate: draws a single run, not a batch";
        // Each seed runs with each setting, so 1,000 seeds and 1,001 settings make 1,001,000 runs
        // and are refused, although both numbers pass on their own.
        if (options.batchSeeds().size() * settings > static_cast<std::size_t>(MaxBatchRuns))
            return tooManyRuns();
    }
    return {};
}

} // namespace

bool CliOptions::isBatch() const
{
    // Length is what counts. "--bits 12" is still a single run, "--bits 8,12" is a batch; lists
    // that were not given are empty and the three with a default hold one value, so neither kind
    // triggers a batch.
    const std::size_t longestList =
        std::max({populationSizes.size(), crossRates.size(), mutationRates.size(), generations.size(),
                  stopFitness.size(), stallGenerations.size(), restarts.size(), bits.size(), candidates.size(),
                  instances.size(), scaleRanges.size(), angleRanges.size()});
    // The optionals are tested for being given, not for their value: "--runs 1" is a batch of one
    // run, and so is "--jobs 4" alone.
    return runs || seedList || jobs || shard || !resultsPath.empty() || !reportPath.empty() || longestList > 1;
}

std::vector<std::uint32_t> CliOptions::batchSeeds() const
{
    if (seedList)
        return *seedList;
    std::vector<std::uint32_t> seeds;
    // A batch without a seed starts at 1 and not at the clock, so the same command gives the same
    // seeds again.
    const std::uint32_t first = seed.value_or(1);
    // With "--seed 4294967295 --runs 3" the seeds are 4294967295, 0 and 1. Without --runs one seed
    // is made.
    for (int i = 0; i < runs.value_or(1); ++i) {
        // Seeds past the largest wrap round to 0: still distinct, still repeatable.
        seeds.push_back(first + static_cast<std::uint32_t>(i));
    }
    return seeds;
}

SearchRequest CliOptions::baseRequest() const
{
    SearchRequest request;
    request.robust = robust;
    if (invariantFitness)
        request.measure = *invariantFitness ? FitnessMeasure::Correlation : FitnessMeasure::AbsoluteDifference;
    request.mask = mask;
    request.refine = refine;
    request.pyramid = pyramid;
    request.cornerOcclusion = occlusion;
    request.matchBlur = matchBlur;
    request.allRestarts = allRestarts;
    request.poseGrid = poseGrid;
    return request;
}

namespace {

// Serves the int and double lists. An empty list stays empty, which carries "not given" through to
// the setting.
template <class Value>
std::vector<SweptValue> asSwept(const std::vector<Value> &values)
{
    return {values.begin(), values.end()};
}

// Ranges need their own version, since a SweptValue is built here from two numbers and not from
// one pair. For a list of pairs the compiler prefers this function to the template.
std::vector<SweptValue> asSwept(const std::vector<std::pair<double, double>> &ranges)
{
    std::vector<SweptValue> values;
    for (const auto &[min, max] : ranges)
        values.emplace_back(min, max);
    return values;
}

} // namespace

SettingLists CliOptions::settingLists() const
{
    SettingLists lists;
    lists.populationSizes = populationSizes;
    lists.crossRates = crossRates;
    lists.mutationRates = mutationRates;
    // The return type is written out to keep the reference: a deduced one would be a copy, and the
    // assignments below would be lost.
    auto given = [&](SweptOption option) -> std::vector<SweptValue> & {
        return lists.given[static_cast<std::size_t>(option)];
    };
    given(SweptOption::MaxGenerations) = asSwept(generations);
    given(SweptOption::StopFitness) = asSwept(stopFitness);
    given(SweptOption::Stall) = asSwept(stallGenerations);
    given(SweptOption::Restarts) = asSwept(restarts);
    given(SweptOption::Bits) = asSwept(bits);
    given(SweptOption::Candidates) = asSwept(candidates);
    given(SweptOption::Instances) = asSwept(instances);
    given(SweptOption::ScaleRange) = asSwept(scaleRanges);
    given(SweptOption::AngleRange) = asSwept(angleRanges);
    return lists;
}

RunSetting CliOptions::firstSetting() const
{
    const SettingLists lists = settingLists();
    RunSetting setting;
    // front() needs a value, so these three lists must never be empty. Their defaults see to that
    // when the options are not given.
    setting.populationSize = lists.populationSizes.front();
    setting.crossRate = lists.crossRates.front();
    setting.mutationRate = lists.mutationRates.front();
    // The swept lists may be empty. Such an entry is left unset in the setting, which lets the
    // configuration's own value apply.
    for (std::size_t i = 0; i < SweptOptionCount; ++i)
        if (!lists.given[i].empty())
            setting.given[i] = lists.given[i].front();
    return setting;
}

SearchConfiguration CliOptions::configuration(int pictureWidth, int pictureHeight) const
{
    // Takes the configuration and drops the error, so it is meant for options that have passed the
    // check of their settings.
    return resolveSetting(baseRequest(), firstSetting(), pictureWidth, pictureHeight).configuration;
}

namespace {

// Where CLI11 counts one option: in the main command and, for an option of
// "merge", in that subcommand too.
struct GivenOption {
    // The two option pointers belong to the CLI::App, so these records must not outlive the app in
    // parseCliOptions.
    const CliOptionRow *row;
    CLI::Option *inMain;
    CLI::Option *inMerge;

    // The sum catches an option given on both sides of the word, as in "--json merge --json": one
    // in each command makes two, and it is refused as repeated.
    std::size_t count() const { return inMain->count() + (inMerge != nullptr ? inMerge->count() : 0); }
    // Prefers the main command. The result is null for an option that is not one of merge's and
    // was not given, so callers have to check it.
    CLI::Option *given() const { return inMain->count() > 0 ? inMain : inMerge; }
};

CLI::Option *addOption(CLI::App &where, const CliOptionRow &row)
{
    // A value may be empty ("--picture="), for the check of its option to refuse it.
    CLI::Option *option = row.takesValue() ? where.add_option(std::string(row.name))->expected(0, 1)
                                           : where.add_flag(std::string(row.name));
    // Every occurrence is kept, so that a repeated option can be refused.
    return option->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
}

// An option given twice, or given to "merge" that does not take it.
std::string misplacedOption(const std::vector<GivenOption> &options, bool merging)
{
    // Repeats and misplacements are judged in one pass, so the first row with either problem
    // decides the message. An option written before the word "merge" is counted in the main
    // command and ends up here when merge does not take it.
    for (const GivenOption &option : options) {
        const std::size_t given = option.count();
        if (given > 1)
            return std::string(option.row->name) + ": given more than once";
        if (given == 1 && merging && !option.row->forMerge)
            return std::string(option.row->name) + ": does not apply to merge";
    }
    return {};
}

std::string readValues(const std::vector<GivenOption> &options, CliOptions &into)
{
    for (const GivenOption &option : options) {
        const CLI::Option *given = option.given();
        if (given == nullptr || given->count() == 0)
            continue;
        // Taking the first result is enough because misplacedOption has already refused repeats. A
        // flag gets an empty value, which its reader ignores.
        const std::string value = option.row->takesValue() ? given->results().front() : std::string();
        if (std::string error = option.row->read(option.row->name, value, into); !error.empty())
            return error;
    }
    return {};
}

} // namespace

CliParseResult parseCliOptions(const std::vector<std::string> &arguments)
{
    CliParseResult result;
    std::vector<std::string> joined;
    if (result.error = joinValues(arguments, joined); !result.error.empty())
        return result;

    CLI::App app("gamatch-cli", "gamatch-cli");
    // Called without arguments, this removes CLI11's built-in help option, so that --help can be
    // added from the table and arrives as a plain field.
    app.set_help_flag();
    // Unknown arguments are then kept in remaining() and do not throw, which lets strayArgument
    // word the problem.
    app.allow_extras();
    CLI::App *merge = app.add_subcommand("merge", "results files back into one summary and report");
    merge->allow_extras();
    std::vector<std::string> files;
    merge->add_option("files", files);
    std::vector<GivenOption> options;
    // Problems of one kind are reported in the order of the help page.
    for (const CliOptionRow &row : cliOptionRows())
        if (row.kind == CliRowKind::Option)
            options.push_back({&row, addOption(app, row), row.forMerge ? addOption(*merge, row) : nullptr});
    try {
        // CLI11 wants the arguments last first.
        std::vector<std::string> reversed(joined.rbegin(), joined.rend());
        app.parse(reversed);
    } catch (const CLI::ParseError &error) {
        result.error = error.what();
        // The error has to stay on one line, so a message with line breaks is put through
        // quotedText.
        if (result.error.find('\n') != std::string::npos)
            result.error = quotedText(result.error);
        return result;
    }
    // remaining() covers the command it is called on and not its subcommands, hence the second
    // call for merge.
    if (result.error = strayArgument(app.remaining()); !result.error.empty())
        return result;
    if (result.error = strayArgument(merge->remaining()); !result.error.empty())
        return result;

    const bool merging = merge->parsed();
    if (merging) {
        result.options.command = CliCommand::Merge;
        result.options.mergeFiles = files;
    }
    if (result.error = misplacedOption(options, merging); !result.error.empty())
        return result;
    if (result.error = readValues(options, result.options); !result.error.empty())
        return result;
    // The conflict checks are about searches: they count settings and look for single-run outputs.
    // A merge skips them and needs its list of files instead.
    if (merging && result.options.mergeFiles.empty() && !result.options.help)
        result.error = "merge: no results file given";
    else if (!merging)
        result.error = conflicts(result.options);
    return result;
}
