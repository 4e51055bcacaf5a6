#include "CliOptions.h"

#include "ImageFile.h"
#include "ImgHolder.h"
#include "SimpleGaCore.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <set>
#include <string_view>

namespace {

enum class OptionId {
    Picture,
    Template,
    Population,
    Generations,
    CrossRate,
    MutationRate,
    Seed,
    Trace,
    Annotate,
    Quiet,
    Help,
    Version,
};

struct KnownOption {
    std::string_view name;
    OptionId id;
    bool takesValue;
};

constexpr KnownOption Options[] = {
    {"--picture", OptionId::Picture, true},
    {"--template", OptionId::Template, true},
    {"--population", OptionId::Population, true},
    {"--generations", OptionId::Generations, true},
    {"--cross-rate", OptionId::CrossRate, true},
    {"--mutation-rate", OptionId::MutationRate, true},
    {"--seed", OptionId::Seed, true},
    {"--trace", OptionId::Trace, true},
    {"--annotate", OptionId::Annotate, true},
    {"--quiet", OptionId::Quiet, false},
    {"--help", OptionId::Help, false},
    {"--version", OptionId::Version, false},
};

const KnownOption *findOption(std::string_view name)
{
    for (const KnownOption &known : Options) {
        if (known.name == name)
            return &known;
    }
    return nullptr;
}

} // namespace

std::string quotedText(std::string_view text)
{
    std::string result(1, '\'');
    for (const char ch : text) {
        const auto byte = static_cast<unsigned char>(ch);
        if (ch == '\n') {
            result += "\\n";
        } else if (byte < 0x20 || byte == 0x7f) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            result += escaped;
        } else {
            result += ch;
        }
    }
    result += '\'';
    return result;
}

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

std::string applyValue(const KnownOption &known, std::string_view value, CliOptions &options)
{
    const std::string_view name = known.name;
    switch (known.id) {
    case OptionId::Picture:
    case OptionId::Template:
    case OptionId::Trace:
    case OptionId::Annotate:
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
        return parseBoundedWhole(name, value, 1, MaxPopulationSize, options.populationSize);
    case OptionId::Generations:
        return parseBoundedWhole(name, value, 1, std::numeric_limits<int>::max(), options.generations);
    case OptionId::CrossRate:
        return parseRate(name, value, options.crossRate);
    case OptionId::MutationRate:
        return parseRate(name, value, options.mutationRate);
    case OptionId::Seed: {
        std::uint32_t seed = 0;
        std::string error = parseBoundedWhole(name, value, 0, std::numeric_limits<std::uint32_t>::max(), seed);
        if (error.empty())
            options.seed = seed;
        return error;
    }
    case OptionId::Trace:
        options.tracePath = std::string(value);
        return {};
    case OptionId::Annotate:
        options.annotatePath = value;
        return {};
    case OptionId::Quiet:
    case OptionId::Help:
    case OptionId::Version:
        break;
    }
    return {};
}

} // namespace

CliParseResult parseCliOptions(const std::vector<std::string> &arguments)
{
    CliParseResult result;
    std::set<OptionId> seen;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        if (argument.size() < 3 || argument.substr(0, 2) != "--") {
            result.error = "unexpected argument " + quotedText(argument);
            return result;
        }
        const std::size_t equals = argument.find('=');
        const std::string_view name = argument.substr(0, equals);
        const KnownOption *known = findOption(name);
        if (known == nullptr) {
            result.error = "unknown option " + quotedText(name);
            return result;
        }
        if (!seen.insert(known->id).second) {
            result.error = std::string(known->name) + ": given more than once";
            return result;
        }
        if (!known->takesValue) {
            if (equals != std::string_view::npos) {
                result.error = std::string(known->name) + ": takes no value";
                return result;
            }
            if (known->id == OptionId::Quiet)
                result.options.quiet = true;
            else if (known->id == OptionId::Help)
                result.options.help = true;
            else
                result.options.version = true;
            continue;
        }
        std::string_view value;
        if (equals != std::string_view::npos) {
            value = argument.substr(equals + 1);
        } else {
            // "--trace --quiet" forgot the file name; it must not write a file called "--quiet".
            if (i + 1 >= arguments.size() || arguments[i + 1].rfind("--", 0) == 0) {
                result.error = std::string(known->name) + ": missing value";
                return result;
            }
            value = arguments[++i];
        }
        result.error = applyValue(*known, value, result.options);
        if (!result.error.empty())
            return result;
    }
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
           "Searches for the template in the picture with the genetic algorithm, without a window,\n"
           "and prints a summary: seed, generations run, whether the goal was reached, the best\n"
           "placement and its fitness, the elapsed time.\n"
           "\n"
           "  --picture FILE        picture to search in (PNG, BMP, PGM, JPEG...; default: the stored picture)\n"
           "  --template FILE       template to look for (default: the stored 32 x 32 template)\n"
           "  --population N        individuals, 1 to 200 (default 50)\n"
           "  --generations N       most generations, at least 1 (default 300)\n"
           "  --cross-rate R        crossover probability, 0 to 1 (default 0.8)\n"
           "  --mutation-rate R     mutation probability per gene, 0 to 1 (default 0.01)\n"
           "  --seed S              random seed, 0 to 4294967295 (default: from the clock, printed)\n"
           "  --trace FILE          write the CSV trace, one line per generation ('-': standard output;\n"
           "                        the summary then goes to standard error)\n"
           "  --annotate FILE       write the gray picture with the final outlines as PNG\n"
           "  --quiet               no progress line on standard error\n"
           "  --help                show this help and exit\n"
           "  --version             show the version and exit\n"
           "\n"
           "A run stops after the given generations or as soon as the best fitness reaches 0.99.\n"
           "The same seed, pictures and parameters give the same run, bit for bit.\n"
        + limits
        + "\n"
          "Exit status: 0 when the run completed, whether or not it reached the goal;\n"
          "1 when a file cannot be read, decoded or written, or an image is empty or too large;\n"
          "2 for a usage error, or an output that is an input, the other output, or the standard\n"
          "output or error the program writes. Outputs are checked before anything is read or run.\n";
}
