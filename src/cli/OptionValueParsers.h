// Readers of command-line values. Each takes the option's name for its
// message, stores the value only when the whole text is good, and otherwise
// returns one line naming the option and the fault (empty on success).
#pragma once

#include "CliOptions.h"
#include "Placement.h"

#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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

// A whole number in [minimum, maximum].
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

// The same for an option that may be left out.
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

// A decimal real in [lowest, highest]; "inf", "nan" and hexadecimal are refused.
std::string parseBoundedReal(std::string_view option, std::string_view text, double lowest, double highest,
                             double &value);

// A rate is a decimal real in [0, 1]; "inf", "nan" and hexadecimal are refused.
std::string parseRate(std::string_view option, std::string_view text, double &value);

// A decimal real, finite; "inf", "nan" and hexadecimal are refused.
std::string parseReal(std::string_view option, std::string_view text, double &value);

// The parts between separators; "" gives one empty part, "a," two parts.
std::vector<std::string_view> splitAt(std::string_view text, char separator);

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

// Seeds as "1-100,200": whole numbers and rising ranges, at most MaxBatchRuns
// distinct seeds. A seed given again is left out: its run would repeat the
// first bit for bit, and merge refuses a run that appears twice.
std::string parseSeeds(std::string_view option, std::string_view text, std::vector<std::uint32_t> &seeds);

// Exactly `count` comma-separated reals; `form` names them in the message ("X,Y").
std::string parseReals(std::string_view option, std::string_view text, std::size_t count, const char *form,
                       std::vector<double> &values);

// Ranges "MIN,MAX" separated by ':', such as "-15,15:-180,180", each with
// lowest <= MIN < MAX <= highest.
std::string parseRanges(std::string_view option, std::string_view text, double lowest, double highest,
                        std::vector<std::pair<double, double>> &ranges);

// "X,Y,SCALE,ANGLE" with a positive scale; the angle is stored signed.
std::string parseTruth(std::string_view option, std::string_view text, std::optional<Placement> &truth);

// "PX,SCALE,DEG", none of them negative.
std::string parseTolerance(std::string_view option, std::string_view text, Tolerance &tolerance);

// "K/N": the K-th of N parts, 1 <= K <= N <= MaxBatchRuns.
std::string parseShard(std::string_view option, std::string_view text, std::optional<std::pair<int, int>> &shard);

// Any file name but the empty one.
std::string parseFileName(std::string_view option, std::string_view text, std::string &path);

// The same for a file the program writes beside its summary, which "-" may not name.
std::string parseOutputFileName(std::string_view option, std::string_view text, std::string &path);
