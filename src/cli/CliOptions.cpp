#include "CliOptions.h"

#include "BatchReport.h"
#include "ImageFile.h"
#include "FinePlacementGenome.h"
#include "ImgHolder.h"
#include "SimpleGaCore.h"

#include <CLI/CLI.hpp>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <set>
#include <string_view>

namespace {

// Whole decimal numbers only: no blanks, no sign other than a leading '-',
// nothing after the digits. The range check is the caller's.
template <class Integer>
std::optional<Integer> parseWhole(std::string_view text, bool &outOfRange)
{
    Integer value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    outOfRange = error == std::errc::result_out_of_range && end == text.data() + text.size();
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// Returns an error line, or an empty string when `text` is a whole number in
// [minimum, maximum], stored in `value`.
template <class Integer>
std::string parseBoundedWhole(std::string_view option, std::string_view text, long long minimum,
                              unsigned long long maximum, Integer &value)
{
    const std::string range = "between " + std::to_string(minimum) + " and " + std::to_string(maximum);
    bool outOfRange = false;
    // A leading '-' is read as a sign so that "-5" is reported as out of range.
    const bool negative = !text.empty() && text.front() == '-';
    if (negative) {
        const std::optional<long long> parsed = parseWhole<long long>(text, outOfRange);
        if (!parsed && !outOfRange)
            return std::string(option) + ": " + quotedText(text) + " is not a whole number";
        if (outOfRange || *parsed < minimum)
            return std::string(option) + ": " + quotedText(text) + " is not " + range;
        value = static_cast<Integer>(*parsed);
        return {};
    }
    const std::optional<unsigned long long> parsed = parseWhole<unsigned long long>(text, outOfRange);
    if (!parsed && !outOfRange)
        return std::string(option) + ": " + quotedText(text) + " is not a whole number";
    if (outOfRange || *parsed > maximum || static_cast<long long>(*parsed) < minimum)
        return std::string(option) + ": " + quotedText(text) + " is not " + range;
    value = static_cast<Integer>(*parsed);
    return {};
}

// The same for an option that may be left out: `value` is set only when
// `text` is good.
template <class Integer>
std::string parseBoundedWhole(std::string_view option, std::string_view text, long long minimum,
                              unsigned long long maximum, std::optional<Integer> &value)
{
    Integer parsed{};
    std::string error = parseBoundedWhole(option, text, minimum, maximum, parsed);
    if (error.empty())
        value = parsed;
    return error;
}

// A rate is a decimal real in [0, 1]; "inf", "nan" and hexadecimal are refused.
std::string parseRate(std::string_view option, std::string_view text, double &value)
{
    double parsed = 0.0;
    const auto [end, error] =
        std::from_chars(text.data(), text.data() + text.size(), parsed, std::chars_format::general);
    if (error == std::errc::result_out_of_range && end == text.data() + text.size())
        return std::string(option) + ": " + quotedText(text) + " is not between 0 and 1";
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(parsed))
        return std::string(option) + ": " + quotedText(text) + " is not a number";
    if (!(parsed >= 0.0 && parsed <= 1.0))
        return std::string(option) + ": " + quotedText(text) + " is not between 0 and 1";
    value = parsed;
    return {};
}

// A decimal real, finite; "inf", "nan" and hexadecimal are refused.
std::string parseReal(std::string_view option, std::string_view text, double &value)
{
    double parsed = 0.0;
    const auto [end, error] =
        std::from_chars(text.data(), text.data() + text.size(), parsed, std::chars_format::general);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(parsed))
        return std::string(option) + ": " + quotedText(text) + " is not a number";
    value = parsed;
    return {};
}

std::vector<std::string_view> splitAt(std::string_view text, char separator)
{
    std::vector<std::string_view> parts;
    for (std::size_t from = 0;;) {
        const std::size_t at = text.find(separator, from);
        parts.push_back(text.substr(from, at == std::string_view::npos ? std::string_view::npos : at - from));
        if (at == std::string_view::npos)
            return parts;
        from = at + 1;
    }
}

// A comma list, each item read by `parseOne`; the first bad item is reported.
template <class Value, class Parse>
std::string parseList(std::string_view text, std::vector<Value> &values, Parse parseOne)
{
    std::vector<Value> parsed;
    for (const std::string_view item : splitAt(text, ',')) {
        Value value{};
        if (std::string error = parseOne(item, value); !error.empty())
            return error;
        parsed.push_back(value);
    }
    values = std::move(parsed);
    return {};
}

// Seeds as "1-100,200": whole numbers and rising ranges, at most MaxBatchRuns in all.
std::string parseSeeds(std::string_view option, std::string_view text, std::vector<std::uint32_t> &seeds)
{
    constexpr unsigned long long MaxSeed = std::numeric_limits<std::uint32_t>::max();
    std::vector<std::uint32_t> parsed;
    for (const std::string_view item : splitAt(text, ',')) {
        // A '-' after the first character separates a range; a leading one is a sign.
        const std::size_t dash = item.find('-', 1);
        std::uint32_t first = 0;
        std::uint32_t last = 0;
        std::string error = parseBoundedWhole(option, item.substr(0, dash), 0, MaxSeed, first);
        if (error.empty() && dash != std::string_view::npos)
            error = parseBoundedWhole(option, item.substr(dash + 1), 0, MaxSeed, last);
        else
            last = first;
        if (!error.empty())
            return error;
        if (last < first)
            return std::string(option) + ": the range " + quotedText(item) + " runs backwards";
        if (last - first >= static_cast<std::uint32_t>(MaxBatchRuns) - parsed.size())
            return std::string(option) + ": more than " + std::to_string(MaxBatchRuns) + " seeds";
        for (std::uint64_t seed = first; seed <= last; ++seed)
            parsed.push_back(static_cast<std::uint32_t>(seed));
    }
    seeds = std::move(parsed);
    return {};
}

// Exactly `count` comma-separated reals.
std::string parseReals(std::string_view option, std::string_view text, std::size_t count, const char *form,
                       std::vector<double> &values)
{
    const std::vector<std::string_view> items = splitAt(text, ',');
    if (items.size() != count)
        return std::string(option) + ": " + quotedText(text) + " is not " + form;
    std::vector<double> parsed(count);
    for (std::size_t i = 0; i < count; ++i) {
        if (std::string error = parseReal(option, items[i], parsed[i]); !error.empty())
            return error;
    }
    values = std::move(parsed);
    return {};
}

enum class OptionId {
    Picture,
    Template,
    Population,
    Generations,
    CrossRate,
    MutationRate,
    StopFitness,
    Stall,
    Seed,
    Seeds,
    Runs,
    Jobs,
    Truth,
    Tolerance,
    Trace,
    Annotate,
    Results,
    Report,
    Shard,
    Robust,
    Bits,
    FitnessMeasure,
    Mask,
    Refine,
    Restarts,
    Pyramid,
    Candidates,
    Occlusion,
    MatchBlur,
    Json,
    Quiet,
    Help,
    Version,
};

struct KnownOption {
    const char *name;
    OptionId id;
    bool takesValue;
    bool forMerge; // also an option of "merge"
};

constexpr KnownOption Options[] = {
    {"--picture", OptionId::Picture, true, false},
    {"--template", OptionId::Template, true, false},
    {"--population", OptionId::Population, true, false},
    {"--generations", OptionId::Generations, true, false},
    {"--cross-rate", OptionId::CrossRate, true, false},
    {"--mutation-rate", OptionId::MutationRate, true, false},
    {"--stop-fitness", OptionId::StopFitness, true, false},
    {"--stall", OptionId::Stall, true, false},
    {"--seed", OptionId::Seed, true, false},
    {"--seeds", OptionId::Seeds, true, false},
    {"--runs", OptionId::Runs, true, false},
    {"--jobs", OptionId::Jobs, true, false},
    {"--truth", OptionId::Truth, true, false},
    {"--tolerance", OptionId::Tolerance, true, false},
    {"--trace", OptionId::Trace, true, false},
    {"--annotate", OptionId::Annotate, true, false},
    {"--results", OptionId::Results, true, true},
    {"--report", OptionId::Report, true, true},
    {"--shard", OptionId::Shard, true, false},
    {"--robust", OptionId::Robust, false, false},
    {"--bits", OptionId::Bits, true, false},
    {"--fitness", OptionId::FitnessMeasure, true, false},
    {"--mask", OptionId::Mask, false, false},
    {"--refine", OptionId::Refine, false, false},
    {"--restarts", OptionId::Restarts, true, false},
    {"--pyramid", OptionId::Pyramid, false, false},
    {"--candidates", OptionId::Candidates, true, false},
    {"--occlusion", OptionId::Occlusion, false, false},
    {"--match-blur", OptionId::MatchBlur, false, false},
    {"--json", OptionId::Json, false, true},
    {"--quiet", OptionId::Quiet, false, true},
    {"--help", OptionId::Help, false, false},
    {"--version", OptionId::Version, false, false},
};

const KnownOption *findOption(std::string_view name)
{
    for (const KnownOption &known : Options) {
        if (known.name == name)
            return &known;
    }
    return nullptr;
}

// Only the trace may go to the standard output, which otherwise carries the
// summary; "-" would silently become a file of that name.
std::string refuseStandardOutput(std::string_view name, std::string_view value)
{
    if (value != "-")
        return {};
    return std::string(name) + ": cannot write to the standard output ('-'); give a file name (./- for a file named -)";
}

std::string applyValue(const KnownOption &known, std::string_view value, CliOptions &options)
{
    const std::string_view name = known.name;
    switch (known.id) {
    case OptionId::Picture:
    case OptionId::Template:
    case OptionId::Trace:
    case OptionId::Annotate:
    case OptionId::Results:
    case OptionId::Report:
        if (value.empty())
            return std::string(name) + ": the file name is empty";
        break;
    default:
        break;
    }
    switch (known.id) {
    case OptionId::Picture:
        options.picturePath = value;
        return {};
    case OptionId::Template:
        options.templatePath = value;
        return {};
    case OptionId::Population:
        return parseList(value, options.populationSizes, [&](std::string_view item, int &size) {
            return parseBoundedWhole(name, item, 1, MaxPopulationSize, size);
        });
    case OptionId::Generations:
        options.generationsGiven = true;
        return parseBoundedWhole(name, value, 1, std::numeric_limits<int>::max(), options.generations);
    case OptionId::CrossRate:
        return parseList(value, options.crossRates,
                         [&](std::string_view item, double &rate) { return parseRate(name, item, rate); });
    case OptionId::MutationRate:
        return parseList(value, options.mutationRates,
                         [&](std::string_view item, double &rate) { return parseRate(name, item, rate); });
    case OptionId::StopFitness:
        options.stopFitnessGiven = true;
        return parseRate(name, value, options.stopFitness);
    case OptionId::Stall:
        options.stallGiven = true;
        return parseBoundedWhole(name, value, 0, std::numeric_limits<int>::max(), options.stallGenerations);
    case OptionId::Robust:
        options.robust = true;
        return {};
    case OptionId::Bits:
        return parseBoundedWhole(name, value, 1, MaxBitsPerCoordinate, options.bits);
    case OptionId::FitnessMeasure:
        if (value == "sad")
            options.invariantFitness = false;
        else if (value == "ncc")
            options.invariantFitness = true;
        else
            return std::string(name) + ": " + quotedText(value) + " is not sad or ncc";
        return {};
    case OptionId::Mask:
        options.mask = true;
        return {};
    case OptionId::Refine:
        options.refine = true;
        return {};
    case OptionId::Restarts:
        return parseBoundedWhole(name, value, 0, MaxRestarts, options.restarts);
    case OptionId::Pyramid:
        options.pyramid = true;
        return {};
    case OptionId::Candidates:
        return parseBoundedWhole(name, value, 1, MaxRestarts + 1, options.candidates);
    case OptionId::Occlusion:
        options.occlusion = true;
        return {};
    case OptionId::MatchBlur:
        options.matchBlur = true;
        return {};
    case OptionId::Seed:
        return parseBoundedWhole(name, value, 0, std::numeric_limits<std::uint32_t>::max(), options.seed);
    case OptionId::Seeds: {
        std::vector<std::uint32_t> seeds;
        std::string error = parseSeeds(name, value, seeds);
        if (error.empty())
            options.seedList = std::move(seeds);
        return error;
    }
    case OptionId::Runs:
        return parseBoundedWhole(name, value, 1, MaxBatchRuns, options.runs);
    case OptionId::Jobs:
        return parseBoundedWhole(name, value, 1, MaxJobs, options.jobs);
    case OptionId::Truth: {
        std::vector<double> v;
        std::string error = parseReals(name, value, 4, "X,Y,SCALE,ANGLE", v);
        if (!error.empty())
            return error;
        if (!(v[2] > 0.0))
            return std::string(name) + ": the scale " + quotedText(splitAt(value, ',')[2]) + " is not positive";
        Placement truth;
        truth.x = v[0];
        truth.y = v[1];
        truth.scale = v[2];
        truth.angle = signedAngle(v[3]);
        options.truth = truth;
        return {};
    }
    case OptionId::Tolerance: {
        std::vector<double> v;
        std::string error = parseReals(name, value, 3, "PX,SCALE,DEG", v);
        if (!error.empty())
            return error;
        for (std::size_t i = 0; i < v.size(); ++i) {
            if (v[i] < 0.0)
                return std::string(name) + ": " + quotedText(splitAt(value, ',')[i]) + " is negative";
        }
        options.tolerance = {v[0], v[1], v[2]};
        return {};
    }
    case OptionId::Shard: {
        const std::size_t slash = value.find('/');
        int part = 0;
        int parts = 0;
        if (slash == std::string_view::npos)
            return std::string(name) + ": " + quotedText(value) + " is not K/N";
        std::string error = parseBoundedWhole(name, value.substr(slash + 1), 1, MaxBatchRuns, parts);
        if (error.empty())
            error = parseBoundedWhole(name, value.substr(0, slash), 1, parts, part);
        if (error.empty())
            options.shard = std::make_pair(part, parts);
        return error;
    }
    case OptionId::Trace:
        options.tracePath = std::string(value);
        return {};
    case OptionId::Annotate:
        options.annotatePath = value;
        return refuseStandardOutput(name, value);
    case OptionId::Results:
        options.resultsPath = value;
        return refuseStandardOutput(name, value);
    case OptionId::Report:
        options.reportPath = value;
        if (!isReportPath(options.reportPath))
            return std::string(name) + ": " + quotedText(value) + " does not end in .svg or .png";
        return {};
    case OptionId::Json:
        options.json = true;
        return {};
    case OptionId::Quiet:
        options.quiet = true;
        return {};
    case OptionId::Help:
        options.help = true;
        return {};
    case OptionId::Version:
        options.version = true;
        return {};
    }
    return {};
}

// Joins each value to its option ("--seed 7" becomes "--seed=7"), so that a
// value starting with '-' is never read as an option, and finds the missing
// values and the values given to options that take none.
std::string joinValues(const std::vector<std::string> &arguments, std::vector<std::string> &joined)
{
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string &argument = arguments[i];
        const std::size_t equals = argument.find('=');
        const KnownOption *known = findOption(std::string_view(argument).substr(0, equals));
        if (known != nullptr && !known->takesValue && equals != std::string::npos)
            return std::string(known->name) + ": takes no value";
        if (known == nullptr || !known->takesValue || equals != std::string::npos) {
            joined.push_back(argument);
            continue;
        }
        // "--trace --quiet" forgot the file name; it must not write a file called "--quiet".
        if (i + 1 >= arguments.size() || arguments[i + 1].rfind("--", 0) == 0)
            return std::string(known->name) + ": missing value";
        joined.push_back(argument + "=" + arguments[++i]);
    }
    return {};
}

std::string strayArgument(const std::vector<std::string> &remaining)
{
    if (remaining.empty())
        return {};
    const std::string &first = remaining.front();
    if (first.size() > 2 && first.rfind("--", 0) == 0)
        return "unknown option " + quotedText(std::string_view(first).substr(0, first.find('=')));
    return "unexpected argument " + quotedText(first);
}

// What only a single run or only a batch can do, and options that exclude each other.
std::string conflicts(const CliOptions &options)
{
    if (options.seedList && options.seed)
        return "--seeds: give either --seeds or --seed";
    if (options.seedList && options.runs)
        return "--seeds: give either --seeds or --runs";
    const bool invariant = options.invariantFitness.value_or(options.robust);
    const std::pair<bool, const char *> needCorrelation[] = {
        {options.pyramid, "--pyramid"}, {options.occlusion, "--occlusion"}, {options.matchBlur, "--match-blur"}};
    for (const auto &[given, option] : needCorrelation)
        if (given && !invariant)
            return std::string(option) + ": needs the correlation (--fitness ncc or --robust)";
    if (options.candidates && !options.pyramid && !options.robust)
        return "--candidates: needs --pyramid or --robust";
    if (options.isBatch()) {
        if (options.tracePath)
            return "--trace: writes the trace of a single run, not of a batch";
        if (!options.annotatePath.empty())
            return "--annotate: draws a single run, not a batch";
        std::size_t runs = options.batchSeeds().size() * options.populationSizes.size() * options.crossRates.size()
            * options.mutationRates.size();
        if (runs > static_cast<std::size_t>(MaxBatchRuns))
            return "the batch has more than " + std::to_string(MaxBatchRuns) + " runs";
    }
    return {};
}

} // namespace

bool CliOptions::isBatch() const
{
    return runs || seedList || jobs || shard || !resultsPath.empty() || !reportPath.empty()
        || populationSizes.size() > 1 || crossRates.size() > 1 || mutationRates.size() > 1;
}

std::vector<std::uint32_t> CliOptions::batchSeeds() const
{
    if (seedList)
        return *seedList;
    std::vector<std::uint32_t> seeds;
    const std::uint32_t first = seed.value_or(1);
    for (int i = 0; i < runs.value_or(1); ++i) {
        // Seeds past the largest wrap round to 0: still distinct, still repeatable.
        seeds.push_back(first + static_cast<std::uint32_t>(i));
    }
    return seeds;
}

SearchSettings CliOptions::singleRunSettings() const
{
    const SearchSettings preset = robust ? RobustSearchSettings() : DefaultSearchSettings;
    SearchSettings settings;
    settings.populationSize = populationSizes.front();
    settings.generations = generationsGiven ? generations : preset.generations;
    settings.crossRate = crossRates.front();
    settings.mutationRate = mutationRates.front();
    settings.stopFitness = stopFitnessGiven ? stopFitness : preset.stopFitness;
    settings.stallGenerations = stallGiven ? stallGenerations : preset.stallGenerations;
    return settings;
}

SearchComponents CliOptions::components(int pictureWidth, int pictureHeight) const
{
    SearchComponents chosen = robust ? RobustSearchComponents(pictureWidth, pictureHeight) : ExactSearchComponents;
    if (bits)
        chosen.bitsPerCoordinate = *bits;
    if (invariantFitness)
        chosen.invariantFitness = *invariantFitness;
    chosen.mask = chosen.mask || mask;
    chosen.refine = chosen.refine || refine;
    if (restarts)
        chosen.restarts = *restarts;
    chosen.pyramid = chosen.pyramid || pyramid;
    if (candidates)
        chosen.candidates = *candidates;
    chosen.cornerOcclusion = chosen.cornerOcclusion || occlusion;
    chosen.matchBlur = chosen.matchBlur || matchBlur;
    return chosen;
}

CliParseResult parseCliOptions(const std::vector<std::string> &arguments)
{
    CliParseResult result;
    std::vector<std::string> joined;
    if (result.error = joinValues(arguments, joined); !result.error.empty())
        return result;

    CLI::App app("gamatch-cli", "gamatch-cli");
    app.set_help_flag();
    app.allow_extras();
    CLI::App *merge = app.add_subcommand("merge", "results files back into one summary and report");
    merge->allow_extras();
    std::vector<std::string> files;
    merge->add_option("files", files);
    std::map<const KnownOption *, std::pair<CLI::Option *, CLI::Option *>> parsed;
    for (const KnownOption &known : Options) {
        auto add = [&](CLI::App &where) {
            // A value may be empty ("--picture="), for the check of its option to refuse it.
            CLI::Option *option =
                known.takesValue ? where.add_option(known.name)->expected(0, 1) : where.add_flag(known.name);
            // Every occurrence is kept, so that a repeated option can be refused.
            return option->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
        };
        parsed[&known] = {add(app), known.forMerge ? add(*merge) : nullptr};
    }
    try {
        // CLI11 wants the arguments last first.
        std::vector<std::string> reversed(joined.rbegin(), joined.rend());
        app.parse(reversed);
    } catch (const CLI::ParseError &error) {
        result.error = error.what();
        if (result.error.find('\n') != std::string::npos)
            result.error = quotedText(result.error);
        return result;
    }
    if (result.error = strayArgument(app.remaining()); !result.error.empty())
        return result;
    if (result.error = strayArgument(merge->remaining()); !result.error.empty())
        return result;

    const bool merging = merge->parsed();
    if (merging) {
        result.options.command = CliCommand::Merge;
        result.options.mergeFiles = files;
    }
    for (const KnownOption &known : Options) {
        const auto [main, inMerge] = parsed[&known];
        const std::size_t given = main->count() + (inMerge != nullptr ? inMerge->count() : 0);
        if (given == 0)
            continue;
        if (given > 1) {
            result.error = std::string(known.name) + ": given more than once";
            return result;
        }
        if (merging && !known.forMerge) {
            result.error = std::string(known.name) + ": does not apply to merge";
            return result;
        }
    }
    for (const KnownOption &known : Options) {
        const auto [main, inMerge] = parsed[&known];
        CLI::Option *option = main->count() > 0 ? main : inMerge;
        if (option == nullptr || option->count() == 0)
            continue;
        const std::string value = known.takesValue ? option->results().front() : std::string();
        if (result.error = applyValue(known, value, result.options); !result.error.empty())
            return result;
    }
    if (merging && result.options.mergeFiles.empty() && !result.options.help)
        result.error = "merge: no results file given";
    else if (!merging)
        result.error = conflicts(result.options);
    return result;
}

std::string cliHelpText()
{
    const std::string limits = "Images are read from " + std::string(ReadImageFormats) + " files\n"
        + "of at most " + std::to_string(MaxImageFileBytes / (1024 * 1024)) + " MB; SVG is refused. "
        + "Before decoding, any size a header declares (a BMP,\nevery GIF frame and screen, every icon) "
        + "must be at most " + std::to_string(MaxImageSide) + " pixels on a side and "
        + std::to_string(MaxImagePixels) + " pixels in all, a JPEG may have at most\n"
        + std::to_string(MaxJpegScans) + " scans and a PNG at most " + std::to_string(MaxPngCompressedTextBytes / 1024)
        + " KB of compressed text: a file of up to 16 MB then takes\n"
        + "at most 2 s and 300 MB to read. A template may have at most " + std::to_string(MaxTemplatePixels)
        + " pixels.\n";
    return "Usage: gamatch-cli [OPTION]...\n"
           "       gamatch-cli merge FILE.csv... [--results FILE] [--report FILE] [--json] [--quiet]\n"
           "Searches for the template in the picture with the genetic algorithm, without a window,\n"
           "and prints a summary: seed, generations run, whether the goal was reached, the best\n"
           "placement and its fitness, the elapsed time. Many seeds or settings make a batch.\n"
           "\n"
           "  --picture FILE        picture to search in (PNG, BMP, PGM, JPEG...; default: the stored picture)\n"
           "  --template FILE       template to look for (default: the stored 32 x 32 template)\n"
           "  --population N        individuals, 1 to 200 (default 50)\n"
           "  --generations N       most generations, at least 1 (default 300)\n"
           "  --cross-rate R        crossover probability, 0 to 1 (default 0.8)\n"
           "  --mutation-rate R     mutation probability per gene, 0 to 1 (default 0.01)\n"
           "  --stop-fitness F      a run reaches its goal when the best fitness reaches F, 0 to 1 (default 0.99)\n"
           "  --stall N             a run also ends after N generations without a better best (default: off)\n"
           "  --seed S              random seed, 0 to 4294967295 (default: from the clock, printed;\n"
           "                        a batch starts at S, or at 1)\n"
           "  --trace FILE          write the CSV trace, one line per generation ('-': standard output;\n"
           "                        the summary then goes to standard error)\n"
           "  --annotate FILE       write the gray picture with the final outlines as PNG\n"
           "  --json                print the summary as one JSON object\n"
           "  --truth X,Y,SCALE,ANGLE  the known placement, in the summary's terms; the summary gives\n"
           "                        the errors and whether the run found it\n"
           "  --tolerance PX,SCALE,DEG  found means within PX pixels at the centre, SCALE and DEG degrees\n"
           "                        (default 3,0.05,1.5)\n"
           "  --quiet               no progress line or bar on standard error\n"
           "  --help                show this help and exit\n"
           "  --version             show the version and exit\n"
           "\n"
           "Batches (any of these options, or a list of several values, makes one):\n"
           "  --runs N              seeds S to S+N-1\n"
           "  --seeds LIST          seeds as ranges and lists, such as 1-100,200\n"
           "  --population, --cross-rate and --mutation-rate take comma lists: every combination runs\n"
           "  --jobs J              threads, 1 to 1024 (default: one per core)\n"
           "  --results FILE.csv    one line per run, sorted by setting, then seed\n"
           "  --report FILE         a chart of the batch, SVG or PNG by the extension\n"
           "  --shard K/N           run only the K-th of N parts of the batch (merge them later)\n"
           "\n"
           "Photographs (brightness, contrast, noise, blur, a masked template):\n"
           "  --robust              the preset below: --bits 12 --fitness ncc --mask --refine --pyramid\n"
           "                        --candidates 12 --occlusion --match-blur --stall 15\n"
           "                        --stop-fitness 1, and a restart for about 5,000 pixels of the\n"
           "                        picture (8 to 200)\n"
           "  --bits N              bits per coordinate, scale and angle, 1 to 12 (default 8)\n"
           "  --fitness sad|ncc     sum of absolute differences (default) or the zero-mean normalised\n"
           "                        cross-correlation, blind to brightness and contrast\n"
           "  --mask                template pixels with alpha below 128 take no part (with ncc)\n"
           "  --refine              refine the best placement to sub-pixel position, scale and angle\n"
           "  --restarts N          after each stall, start again from a new population, N times\n"
           "  --pyramid             score on the picture and template shrunk together, then refine\n"
           "                        down to full resolution (with ncc)\n"
           "  --candidates N        with the pyramid, follow the N best distinct restarts down\n"
           "  --occlusion           allow for something else over one corner of the template, up to\n"
           "                        0.6 of each side: the correlation without that corner counts too,\n"
           "                        less 0.03 (with ncc)\n"
           "  --match-blur          refine the answer again on the picture blurred by 0.25 to 2 pixels\n"
           "                        and keep the best: a blurred template then keeps its true scale\n"
           "                        (with ncc)\n"
           "\n"
           "Placement: x and y are the shift of the template's top-left corner in the picture, in\n"
           "pixels, before it turns and scales about its own centre; that centre lands at\n"
           "(x + W/2, y + H/2) for a W x H template. The angle is in degrees, signed (-15 to 15).\n"
           "\n"
           "A run stops after the given generations, after --stall generations without progress, or\n"
           "as soon as the best fitness reaches the stop fitness (0.99 unless given).\n"
           "The same seed, pictures and parameters give the same run, bit for bit, on any thread.\n"
        + limits
        + "\n"
          "Ctrl-C or SIGTERM ends the work after the current generation: files are completed and the\n"
          "summary of what was done is printed; a second Ctrl-C ends at once.\n"
          "\n"
          "Exit status: 0 when the work completed, whether or not a run reached the goal;\n"
          "1 when a file cannot be read, decoded or written, or an image is empty or too large;\n"
          "2 for a usage error, or an output that is an input, another output, or the standard\n"
          "output or error the program writes (outputs are checked before anything is read or run);\n"
          "130 after Ctrl-C, 143 after SIGTERM.\n";
}
