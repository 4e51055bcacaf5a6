#include "CliOptionTable.h"

#include "BatchReport.h"
#include "FinePlacementGenome.h"
#include "OptionValueParsers.h"
#include "SimpleGaCore.h"

#include <cstdint>
#include <limits>

namespace {

constexpr unsigned long long MaxSeed = std::numeric_limits<std::uint32_t>::max();
constexpr unsigned long long MaxInt = std::numeric_limits<int>::max();

// Readers shared by several rows, one instance per field: a field pointer as a
// template argument keeps each reader a plain function.
template <auto Field>
std::string setFlag(std::string_view, std::string_view, CliOptions &options)
{
    options.*Field = true;
    return {};
}

template <auto Field, long long Minimum, unsigned long long Maximum>
std::string readWhole(std::string_view name, std::string_view value, CliOptions &options)
{
    return parseBoundedWhole(name, value, Minimum, Maximum, options.*Field);
}

// A comma list of whole numbers in [Minimum, Maximum].
template <auto Field, long long Minimum, unsigned long long Maximum>
std::string readWholes(std::string_view name, std::string_view value, CliOptions &options)
{
    return parseList(value, options.*Field, [&](std::string_view item, int &whole) {
        return parseBoundedWhole(name, item, Minimum, Maximum, whole);
    });
}

template <auto Field>
std::string readRates(std::string_view name, std::string_view value, CliOptions &options)
{
    return parseList(value, options.*Field,
                     [&](std::string_view item, double &rate) { return parseRate(name, item, rate); });
}

template <auto Field>
std::string readFileName(std::string_view name, std::string_view value, CliOptions &options)
{
    return parseFileName(name, value, options.*Field);
}

template <auto Field>
std::string readOutputFileName(std::string_view name, std::string_view value, CliOptions &options)
{
    return parseOutputFileName(name, value, options.*Field);
}

constexpr CliOptionRow option(std::string_view name, std::string_view valueName, ReadOptionValue read,
                              std::string_view help)
{
    return {CliRowKind::Option, name, valueName, false, read, help};
}

constexpr CliOptionRow flag(std::string_view name, ReadOptionValue read, std::string_view help)
{
    return option(name, {}, read, help);
}

constexpr CliOptionRow alsoForMerge(CliOptionRow row)
{
    row.forMerge = true;
    return row;
}

constexpr CliOptionRow heading(std::string_view text)
{
    return {CliRowKind::Heading, {}, {}, false, nullptr, text};
}

constexpr CliOptionRow note(std::string_view text)
{
    return {CliRowKind::Note, {}, {}, false, nullptr, text};
}

const CliOptionRow Rows[] = {
    option("--picture", "FILE", readFileName<&CliOptions::picturePath>,
           "picture to search in (PNG, BMP, PGM, JPEG...; default: the stored picture)"),
    option("--template", "FILE", readFileName<&CliOptions::templatePath>,
           "template to look for (default: the stored 32 x 32 template)"),
    option("--population", "N",
           [](std::string_view name, std::string_view value, CliOptions &options) {
               return parseList(value, options.populationSizes, [&](std::string_view item, int &size) {
                   return parseBoundedWhole(name, item, 1, MaxPopulationSize, size);
               });
           },
           "individuals, 1 to 200 (default 50)"),
    option("--generations", "N", readWholes<&CliOptions::generations, 1, MaxInt>,
           "most generations, at least 1 (default 300)"),
    option("--cross-rate", "R", readRates<&CliOptions::crossRates>, "crossover probability, 0 to 1 (default 0.8)"),
    option("--mutation-rate", "R", readRates<&CliOptions::mutationRates>,
           "mutation probability per gene, 0 to 1 (default 0.01)"),
    option("--stop-fitness", "F", readRates<&CliOptions::stopFitness>,
           "a run reaches its goal when the best fitness reaches F, 0 to 1 (default 0.99)"),
    option("--stall", "N", readWholes<&CliOptions::stallGenerations, 0, MaxInt>,
           "a run also ends after N generations without a better best (default: off)"),
    option("--seed", "S", readWhole<&CliOptions::seed, 0, MaxSeed>,
           "random seed, 0 to 4294967295 (default: from the clock, printed;\n"
           "a batch starts at S, or at 1)"),
    option("--trace", "FILE",
           [](std::string_view name, std::string_view value, CliOptions &options) {
               std::string path;
               std::string error = parseFileName(name, value, path);
               if (error.empty())
                   options.tracePath = std::move(path);
               return error;
           },
           "write the CSV trace, one line per generation ('-': standard output;\n"
           "the summary then goes to standard error)"),
    option("--annotate", "FILE", readOutputFileName<&CliOptions::annotatePath>,
           "write the gray picture with the final outlines as PNG"),
    alsoForMerge(flag("--json", setFlag<&CliOptions::json>, "print the summary as one JSON object")),
    alsoForMerge(option("--truth", "X,Y,SCALE,ANGLE|absent",
           [](std::string_view name, std::string_view value, CliOptions &options) {
               if (value == "absent") {
                   options.truthAbsent = true;
                   return std::string();
               }
               return parseTruth(name, value, options.truth);
           },
           "the known placement, in the summary's terms; the summary gives\n"
           "the errors and whether the run found it. 'absent': the template\n"
           "is not in the picture, and a run found that when it says absent\n"
           "(with the correlation). merge judges the stored runs against it")),
    alsoForMerge(option("--tolerance", "PX,SCALE,DEG",
           [](std::string_view name, std::string_view value, CliOptions &options) {
               options.toleranceGiven = true;
               return parseTolerance(name, value, options.tolerance);
           },
           "found means within PX pixels at the centre, SCALE and DEG degrees\n"
           "(default 3,0.05,1.5); merge judges the stored runs within it")),
    alsoForMerge(flag("--quiet", setFlag<&CliOptions::quiet>, "no progress line or bar on standard error")),
    flag("--help", setFlag<&CliOptions::help>, "show this help and exit"),
    flag("--version", setFlag<&CliOptions::version>, "show the version and exit"),

    heading("Batches (any of these options, or a list of several values, makes one):"),
    option("--runs", "N", readWhole<&CliOptions::runs, 1, MaxBatchRuns>, "seeds S to S+N-1"),
    option("--seeds", "LIST",
           [](std::string_view name, std::string_view value, CliOptions &options) {
               std::vector<std::uint32_t> seeds;
               std::string error = parseSeeds(name, value, seeds);
               if (error.empty())
                   options.seedList = std::move(seeds);
               return error;
           },
           "seeds as ranges and lists, such as 1-100,200; each seed runs once, at most 1000000"),
    note("--population, --generations, --cross-rate, --mutation-rate, --stop-fitness, --stall,"),
    note("--restarts, --bits, --candidates and --instances take comma lists, and the pose"),
    note("ranges lists apart by ':' (--angle-range -15,15:-180,180): every combination runs"),
    option("--jobs", "J", readWhole<&CliOptions::jobs, 1, MaxJobs>, "threads, 1 to 1024 (default: one per core)"),
    alsoForMerge(option("--results", "FILE.csv", readOutputFileName<&CliOptions::resultsPath>,
                        "one line per run, sorted by setting, then seed; replaced at the end,\n"
                        "with each run in FILE.csv.partial as it ends until then")),
    alsoForMerge(option(
        "--report", "FILE",
        [](std::string_view name, std::string_view value, CliOptions &options) {
            std::string error = parseFileName(name, value, options.reportPath);
            if (error.empty() && !isReportPath(options.reportPath))
                return std::string(name) + ": " + quotedText(value) + " does not end in .svg or .png";
            return error;
        },
        "a chart of the batch, SVG or PNG by the extension")),
    option("--shard", "K/N",
           [](std::string_view name, std::string_view value, CliOptions &options) {
               return parseShard(name, value, options.shard);
           },
           "run only the K-th of N parts of the batch (merge them later)"),

    heading("Photographs (brightness, contrast, noise, blur, a masked template):"),
    flag("--robust", setFlag<&CliOptions::robust>,
         "the preset below: --bits 12 --fitness ncc --mask --refine --pyramid\n"
         "--candidates 12 --occlusion --match-blur --stall 15\n"
         "--stop-fitness 1, and a restart for about 5,000 pixels of the\n"
         "picture (8 to 200; for one instance half as many again, for\n"
         "several twice as many), which end early once the best answer so\n"
         "far is at least 0.99 sure; the template's blown highlights and\n"
         "crushed shadows (plateaus of pure white or black, if at most a\n"
         "quarter of it) take no part"),
    flag("--all-restarts", setFlag<&CliOptions::allRestarts>,
         "with --robust: run every restart, even once the answer is sure"),
    flag("--pose-grid", setFlag<&CliOptions::poseGrid>,
         "with --robust: where the ring screen joins (at the start over more\n"
         "than 90 degrees or for several instances, else once a run is unsure\n"
         "after a third of its restarts), also score every pose on a grid fine\n"
         "enough for the template over the whole picture (finds narrow hills;\n"
         "costs several times more)"),
    option("--bits", "N", readWholes<&CliOptions::bits, 1, MaxBitsPerCoordinate>,
           "bits per coordinate, scale and angle, 1 to 12 (default 8)"),
    option("--fitness", "sad|ncc",
           [](std::string_view name, std::string_view value, CliOptions &options) {
               if (value != "sad" && value != "ncc")
                   return std::string(name) + ": " + quotedText(value) + " is not sad or ncc";
               options.invariantFitness = value == "ncc";
               return std::string();
           },
           "sum of absolute differences (default) or the zero-mean normalised\n"
           "cross-correlation, blind to brightness and contrast"),
    flag("--mask", setFlag<&CliOptions::mask>, "template pixels with alpha below 128 take no part (with ncc)"),
    flag("--refine", setFlag<&CliOptions::refine>, "refine the best placement to sub-pixel position, scale and angle"),
    option("--restarts", "N", readWholes<&CliOptions::restarts, 0, MaxRestarts>,
           "after each stall, start again from a new population, N times"),
    flag("--pyramid", setFlag<&CliOptions::pyramid>,
         "score on the picture and template shrunk together, then refine\n"
         "down to full resolution (with ncc)"),
    option("--instances", "N", readWholes<&CliOptions::instances, 1, MaxInstances>,
           "up to N distinct placements, best first, each with whether it is\n"
           "present and how sure (with ncc; default 1)"),
    option("--candidates", "N", readWholes<&CliOptions::candidates, 1, MaxRestarts + 1>,
           "with the pyramid, follow the N best distinct restarts down (of a\n"
           "band of scales that ran more than 10 N, one in ten)"),
    flag("--occlusion", setFlag<&CliOptions::occlusion>,
         "allow for something else over one corner of the template, up to\n"
         "0.6 of each side: the correlation without that corner counts too,\n"
         "less 0.03 (with ncc)"),
    option("--scale-range", "MIN,MAX",
           [](std::string_view name, std::string_view value, CliOptions &options) {
               return parseRanges(name, value, LowestScale, HighestScale, options.scaleRanges);
           },
           "the scales searched, within 0.25 to 4 (default 1,2; with ncc)"),
    option("--angle-range", "MIN,MAX",
           [](std::string_view name, std::string_view value, CliOptions &options) {
               return parseRanges(name, value, LowestAngleDeg, HighestAngleDeg, options.angleRanges);
           },
           "the angles searched in degrees, within -180 to 180 (default -15,15;\n"
           "with ncc); -180,180 is every turn, and angles wrap around there"),
    flag("--match-blur", setFlag<&CliOptions::matchBlur>,
         "refine the answer again on the picture blurred by 0.25 to 2 pixels,\n"
         "and once more without the template's outermost pixels, and keep the\n"
         "best: a blurred template, or one cut tightly round an object on other\n"
         "surroundings, then keeps its true scale (with ncc)"),
};

} // namespace

std::span<const CliOptionRow> cliOptionRows()
{
    return Rows;
}

const CliOptionRow *findCliOption(std::string_view name)
{
    for (const CliOptionRow &row : Rows) {
        if (row.isOption() && row.name == name)
            return &row;
    }
    return nullptr;
}
