#include "CliOptionTable.h"

#include "BatchReport.h"
#include "FinePlacementGenome.h"
#include "OptionValueParsers.h"
#include "InvariantFitness.h"
#include "SearchSettings.h"
#include "SimpleGaCore.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <type_traits>

namespace {

constexpr double MaxSeed = std::numeric_limits<std::uint32_t>::max();

// Readers shared by several rows, one instance per field: a field pointer as a
// template argument keeps each reader a plain function.
template <auto Field>
std::string setFlag(const CliOptionRow &, std::string_view, CliOptions &options)
{
    options.*Field = true;
    return {};
}

template <auto Member>
std::string setRequestFlag(const CliOptionRow &, std::string_view, CliOptions &options)
{
    options.request.*Member = true;
    return {};
}

std::string bounded(const CliOptionRow &row, std::string_view text, auto &whole)
{
    return parseBoundedWhole(row.name, text, static_cast<long long>(*row.lowest),
                             static_cast<unsigned long long>(*row.highest), whole);
}

template <auto Field>
std::string readWhole(const CliOptionRow &row, std::string_view value, CliOptions &options)
{
    return bounded(row, value, options.*Field);
}

// A comma list of the setting's numbers within the row's bounds.
template <auto List>
std::string readSettingList(const CliOptionRow &row, std::string_view value, CliOptions &options)
{
    using Value = typename std::remove_reference_t<decltype(options.lists.*List)>::value_type;
    return parseList(value, options.lists.*List, [&](std::string_view item, Value &number) {
        if constexpr (std::is_integral_v<Value>)
            return bounded(row, item, number);
        else
            return parseBoundedReal(row.name, item, *row.lowest, *row.highest, number);
    });
}

// A swept option's values as sweptOptions() bounds them: a comma list of
// numbers, or ranges apart by ':'.
std::string readSwept(const CliOptionRow &row, std::string_view value, CliOptions &options)
{
    const SweptOptionInfo &info = sweptOptions()[static_cast<std::size_t>(*row.swept)];
    std::vector<SweptValue> &values = options.lists.of(info.id);
    if (info.range) {
        std::vector<std::pair<double, double>> ranges;
        std::string error = parseRanges(row.name, value, info.lowest, info.highest, ranges);
        if (error.empty())
            values.clear();
        for (std::size_t i = 0; error.empty() && i < ranges.size(); ++i)
            values.emplace_back(ranges[i].first, ranges[i].second);
        return error;
    }
    return parseList(value, values, [&](std::string_view item, SweptValue &number) {
        double parsed = 0.0;
        std::string error = info.whole ? bounded(row, item, parsed)
                                       : parseBoundedReal(row.name, item, info.lowest, info.highest, parsed);
        number = SweptValue(parsed);
        return error;
    });
}

template <auto Field>
std::string readFileName(const CliOptionRow &row, std::string_view value, CliOptions &options)
{
    return parseFileName(row.name, value, options.*Field);
}

template <auto Field>
std::string readOutputFileName(const CliOptionRow &row, std::string_view value, CliOptions &options)
{
    return parseOutputFileName(row.name, value, options.*Field);
}

std::string readPicture(const CliOptionRow &row, std::string_view value, CliOptions &options)
{
    std::string path;
    std::string error = parseFileName(row.name, value, path);
    if (error.empty())
        options.addPicture(std::move(path));
    return error;
}

CliOptionRow option(std::string_view name, std::string_view valueName, ReadOptionValue read, std::string help,
                    std::string_view sets = {})
{
    CliOptionRow row;
    row.name = name;
    row.valueName = valueName;
    row.read = read;
    row.help = std::move(help);
    row.sets = sets;
    return row;
}

CliOptionRow flag(std::string_view name, ReadOptionValue read, std::string help, std::string_view sets = {})
{
    return option(name, {}, read, std::move(help), sets);
}

// A number within bounds, with its default; a list a batch sweeps when `sweepable`.
CliOptionRow number(CliOptionRow row, double lowest, double highest, std::optional<double> byDefault,
                    bool whole = true, bool sweepable = false)
{
    row.lowest = lowest;
    row.highest = highest;
    row.byDefault = byDefault;
    row.whole = whole;
    row.sweepable = sweepable;
    return row;
}

// A row of sweptOptions(): its name, bounds, default and member are that row's.
CliOptionRow swept(SweptOption id, std::string_view valueName, std::string help)
{
    const SweptOptionInfo &info = sweptOptions()[static_cast<std::size_t>(id)];
    CliOptionRow row = option(info.option, valueName, readSwept, std::move(help), info.member);
    row.swept = id;
    row.sweepable = true;
    row.whole = info.whole;
    row.lowest = info.lowest;
    row.highest = info.highest;
    return row;
}

CliOptionRow alsoForMerge(CliOptionRow row)
{
    row.forMerge = true;
    return row;
}

CliOptionRow repeatable(CliOptionRow row)
{
    row.repeatable = true;
    return row;
}

CliOptionRow heading(std::string_view text)
{
    CliOptionRow row;
    row.kind = CliRowKind::Heading;
    row.help = text;
    return row;
}

CliOptionRow note(std::string_view text)
{
    CliOptionRow row;
    row.kind = CliRowKind::Note;
    row.help = text;
    return row;
}

// The help of --occlusion, with the corner's bounds the fitness uses.
std::string occlusionHelp()
{
    return "allow for something else over one corner of the template, up to\n" + boundText(OccludedCornerSide)
        + " of each side: the correlation without that corner counts too,\nless " + boundText(OccludedCornerPenalty)
        + " (with ncc)";
}

std::string readTrace(const CliOptionRow &row, std::string_view value, CliOptions &options)
{
    std::string path;
    std::string error = parseFileName(row.name, value, path);
    if (error.empty())
        options.tracePath = std::move(path);
    return error;
}

std::string readTruth(const CliOptionRow &row, std::string_view value, CliOptions &options)
{
    if (value == "absent") {
        options.truthAbsent = true;
        return {};
    }
    return parseTruth(row.name, value, options.truth);
}

std::string readTolerance(const CliOptionRow &row, std::string_view value, CliOptions &options)
{
    options.toleranceGiven = true;
    return parseTolerance(row.name, value, options.tolerance);
}

std::string readSeeds(const CliOptionRow &row, std::string_view value, CliOptions &options)
{
    std::vector<std::uint32_t> seeds;
    std::string error = parseSeeds(row.name, value, seeds);
    if (error.empty())
        options.seedList = std::move(seeds);
    return error;
}

std::string readReport(const CliOptionRow &row, std::string_view value, CliOptions &options)
{
    std::string error = parseFileName(row.name, value, options.reportPath);
    if (error.empty() && !isReportPath(options.reportPath))
        return std::string(row.name) + ": " + quotedText(value) + " does not end in .svg or .png";
    return error;
}

std::string readMeasure(const CliOptionRow &row, std::string_view value, CliOptions &options)
{
    if (value != "sad" && value != "ncc")
        return std::string(row.name) + ": " + quotedText(value) + " is not sad or ncc";
    options.request.measure = value == "ncc" ? FitnessMeasure::Correlation : FitnessMeasure::AbsoluteDifference;
    return {};
}

const std::vector<CliOptionRow> Rows = {
    repeatable(option("--picture", "FILE", readPicture,
                      "picture to search in (PNG, BMP, PGM, JPEG...; default: the stored\n"
                      "picture); a folder, or --picture again, searches each in turn")),
    option("--picture-list", "FILE", readFileName<&CliOptions::pictureListPath>,
           "search each picture the file names, one a line ('-': standard input)"),
    option("--template", "FILE", readFileName<&CliOptions::templatePath>,
           "template to look for (default: the stored 32 x 32 template)"),
    number(option("--population", "N", readSettingList<&SettingLists::populationSizes>,
                  "individuals, {min} to {max} (default {default})", "SearchSettings::populationSize"),
           1, MaxPopulationSize, DefaultSearchSettings.populationSize, true, true),
    swept(SweptOption::MaxGenerations, "N", "most generations, at least {min} (default {default})"),
    number(option("--cross-rate", "R", readSettingList<&SettingLists::crossRates>,
                  "crossover probability, {min} to {max} (default {default})", "SearchSettings::crossRate"),
           0, 1, DefaultSearchSettings.crossRate, false, true),
    number(option("--mutation-rate", "R", readSettingList<&SettingLists::mutationRates>,
                  "mutation probability per gene, {min} to {max} (default {default})", "SearchSettings::mutationRate"),
           0, 1, DefaultSearchSettings.mutationRate, false, true),
    swept(SweptOption::StopFitness, "F",
          "a run reaches its goal when the best fitness reaches F, {min} to {max} (default {default})"),
    swept(SweptOption::Stall, "N", "a run also ends after N generations without a better best (default: off)"),
    number(option("--seed", "S", readWhole<&CliOptions::seed>,
                  "random seed, {min} to {max} (default: from the clock, printed;\n"
                  "a batch starts at S, or at 1)"),
           0, MaxSeed, std::nullopt),
    option("--trace", "FILE", readTrace,
           "write the CSV trace, one line per generation ('-': standard output;\n"
           "the summary then goes to standard error)"),
    option("--annotate", "FILE", readOutputFileName<&CliOptions::annotatePath>,
           "write the gray picture with the final outlines as PNG; with many\n"
           "pictures FILE is a folder, made if missing, with NAME.png for each"),
    alsoForMerge(flag("--json", setFlag<&CliOptions::json>,
                      "print the summary as one JSON object; with many pictures\n"
                      "one line of JSON for each picture")),
    alsoForMerge(option("--truth", "X,Y,SCALE,ANGLE|absent", readTruth,
                        "the known placement, in the summary's terms; the summary gives\n"
                        "the errors and whether the run found it. 'absent': the template\n"
                        "is not in the picture, and a run found that when it says absent\n"
                        "(with the correlation). merge judges the stored runs against it")),
    alsoForMerge(option("--tolerance", "PX,SCALE,DEG", readTolerance,
                        "found means within PX pixels at the centre, SCALE and DEG degrees\n"
                        "(default " + boundText(Tolerance{}.centrePixels) + "," + boundText(Tolerance{}.scale) + ","
                            + boundText(Tolerance{}.angleDegrees) + "); merge judges the stored runs within it")),
    alsoForMerge(flag("--quiet", setFlag<&CliOptions::quiet>, "no progress line or bar on standard error")),
    alsoForMerge(flag("--help", setFlag<&CliOptions::help>, "show this help and exit")),
    flag("--help-markdown", setFlag<&CliOptions::helpMarkdown>, "show the manual of every option as Markdown and exit"),
    flag("--version", setFlag<&CliOptions::version>, "show the version and exit"),

    heading("Batches (any of these options, or a list of several values, makes one):"),
    number(option("--runs", "N", readWhole<&CliOptions::runs>, "seeds S to S+N-1"), 1, MaxBatchRuns, std::nullopt),
    option("--seeds", "LIST", readSeeds,
           "seeds as ranges and lists, such as 1-100,200; each seed runs once, at most "
               + std::to_string(MaxBatchRuns)),
    note("--population, --generations, --cross-rate, --mutation-rate, --stop-fitness, --stall,"),
    note("--restarts, --bits, --candidates and --instances take comma lists, and the pose"),
    note("ranges lists apart by ':' (--angle-range -15,15:-180,180): every combination runs"),
    number(option("--jobs", "J", readWhole<&CliOptions::jobs>, "threads, {min} to {max} (default: one per core)"), 1,
           MaxJobs, std::nullopt),
    alsoForMerge(option("--results", "FILE.csv", readOutputFileName<&CliOptions::resultsPath>,
                        "one line per run, sorted by setting, then seed; replaced at the end,\n"
                        "with each run in FILE.csv.partial as it ends until then")),
    alsoForMerge(option("--report", "FILE", readReport, "a chart of the batch, SVG or PNG by the extension")),
    option("--shard", "K/N",
           [](const CliOptionRow &row, std::string_view value, CliOptions &options) {
               return parseShard(row.name, value, options.shard);
           },
           "run only the K-th of N parts of the batch or of the pictures\n"
           "(merge them later)"),

    heading("Photographs (brightness, contrast, noise, blur, a masked template):"),
    flag("--robust", setRequestFlag<&SearchRequest::robust>,
         "the preset below: --bits 12 --fitness ncc --mask --refine --pyramid\n"
         "--candidates 12 --occlusion --match-blur --stall 15\n"
         "--stop-fitness 1, and a restart for about 5,000 pixels of the\n"
         "picture (8 to 200; for one instance half as many again, for\n"
         "several twice as many), which end early once the best answer so\n"
         "far is at least 0.99 sure; the template's blown highlights and\n"
         "crushed shadows (plateaus of pure white or black, if at most a\n"
         "quarter of it) take no part",
         "SearchRequest::robust"),
    flag("--all-restarts", setRequestFlag<&SearchRequest::allRestarts>,
         "with --robust: run every restart, even once the answer is sure", "SearchRequest::allRestarts"),
    flag("--pose-grid", setRequestFlag<&SearchRequest::poseGrid>,
         "with --robust: where the ring screen joins (at the start over more\n"
         "than 90 degrees or for several instances, else once a run is unsure\n"
         "after a third of its restarts), also score every pose on a grid fine\n"
         "enough for the template over the whole picture (finds narrow hills;\n"
         "costs several times more)",
         "SearchRequest::poseGrid"),
    swept(SweptOption::Bits, "N", "bits per coordinate, scale and angle, {min} to {max} (default {default})"),
    option("--fitness", "sad|ncc", readMeasure,
           "sum of absolute differences (default) or the zero-mean normalised\n"
           "cross-correlation, blind to brightness and contrast",
           "SearchRequest::measure"),
    flag("--mask", setRequestFlag<&SearchRequest::mask>, "template pixels with alpha below 128 take no part (with ncc)",
         "SearchRequest::mask"),
    flag("--refine", setRequestFlag<&SearchRequest::refine>, "refine the best placement to sub-pixel position, scale and angle",
         "SearchRequest::refine"),
    swept(SweptOption::Restarts, "N", "after each stall, start again from a new population, N times"),
    flag("--pyramid", setRequestFlag<&SearchRequest::pyramid>,
         "score on the picture and template shrunk together, then refine\n"
         "down to full resolution (with ncc)",
         "SearchRequest::pyramid"),
    swept(SweptOption::Instances, "N",
          "up to N distinct placements, best first, each with whether it is\n"
          "present and how sure (with ncc; default {default})"),
    swept(SweptOption::Candidates, "N",
          "with the pyramid, follow the N best distinct restarts down (of a\n"
          "band of scales that ran more than 10 N, one in ten)"),
    flag("--occlusion", setRequestFlag<&SearchRequest::cornerOcclusion>, occlusionHelp(), "SearchRequest::cornerOcclusion"),
    swept(SweptOption::ScaleRange, "MIN,MAX", "the scales searched, within {min} to {max} (default {default}; with ncc)"),
    swept(SweptOption::AngleRange, "MIN,MAX",
          "the angles searched in degrees, within {min} to {max} (default {default};\n"
          "with ncc); -180,180 is every turn, and angles wrap around there"),
    flag("--match-blur", setRequestFlag<&SearchRequest::matchBlur>,
         "refine the answer again on the picture blurred by 0.25 to 2 pixels,\n"
         "and once more without the template's outermost pixels, and keep the\n"
         "best: a blurred template, or one cut tightly round an object on other\n"
         "surroundings, then keeps its true scale (with ncc)",
         "SearchRequest::matchBlur"),
    flag("--colour", setRequestFlag<&SearchRequest::colour>,
         "correlate the red, green and blue channels, not the gray: for a\n"
         "template whose colours have nearly the same gray (with ncc; a gray\n"
         "picture or template is searched gray)",
         "SearchRequest::colour"),
};

} // namespace

// Headings and notes are included, so a caller that wants options has to filter by kind. The span
// refers to the static table and stays valid until the program ends.
std::span<const CliOptionRow> cliOptionRows()
{
    return Rows;
}

// The name has to match in full, dashes included and without "=value": "--seed" is found, "--see"
// and "--seed=7" are not. The pointer leads into the static table, so it may be kept.
const CliOptionRow *findCliOption(std::string_view name)
{
    for (const CliOptionRow &row : Rows) {
        // The kind has to be checked as well as the name. Headings and notes have an empty name,
        // and an argument such as "=x" is looked up as an empty name; without the check it would
        // match a heading and be taken for a flag.
        if (row.isOption() && row.name == name)
            return &row;
    }
    return nullptr;
}

std::string boundText(double value)
{
    char text[40];
    return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

std::string filledHelp(const CliOptionRow &row)
{
    std::optional<std::string> byDefault;
    if (row.swept) {
        const SweptOptionInfo &info = sweptOptions()[static_cast<std::size_t>(*row.swept)];
        if (info.byDefault)
            byDefault = sweptValueArgument(info, *info.byDefault);
    } else if (row.byDefault) {
        byDefault = boundText(*row.byDefault);
    }
    const std::pair<std::string_view, std::optional<std::string>> fields[] = {
        {"{min}", row.lowest ? std::optional(boundText(*row.lowest)) : std::nullopt},
        {"{max}", row.highest ? std::optional(boundText(*row.highest)) : std::nullopt},
        {"{default}", byDefault},
    };
    std::string help(row.help);
    for (const auto &[field, text] : fields)
        for (std::size_t at = help.find(field); text && at != std::string::npos; at = help.find(field, at))
            help.replace(at, field.size(), *text);
    return help;
}
