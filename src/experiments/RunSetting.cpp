#include "RunSetting.h"

#include "FinePlacementGenome.h"
#include "SearchConfiguration.h"
#include "SearchSettings.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace {

// A double holds the largest int exactly, so comparing a parsed value with this bound loses
// nothing.
constexpr double MostGenerations = std::numeric_limits<int>::max();

template <auto Member>
void setWhole(SearchRequest &request, const SweptValue &value)
{
    request.*Member = static_cast<int>(value.low);
}

template <auto Member>
void setReal(SearchRequest &request, const SweptValue &value)
{
    request.*Member = value.low;
}

template <auto Member>
void setRange(SearchRequest &request, const SweptValue &value)
{
    request.*Member = std::pair{value.low, value.high};
}

constexpr SweptValue DefaultScales(SearchedPoses.scaleMin, SearchedPoses.scaleMax);
constexpr SweptValue DefaultAngles(SearchedPoses.angleMinDeg, SearchedPoses.angleMaxDeg);
constexpr double DefaultBits = PlacementGeneLength / 4;

constexpr SweptOptionInfo Options[SweptOptionCount] = {
    {SweptOption::MaxGenerations, "max_generations", "max generations", "--generations", true, 1, MostGenerations,
     false, DefaultSearchSettings.generations, "SearchRequest::generations", setWhole<&SearchRequest::generations>},
    {SweptOption::StopFitness, "stop_fitness", "stop fitness", "--stop-fitness", false, 0, 1, false,
     DefaultSearchSettings.stopFitness, "SearchRequest::stopFitness", setReal<&SearchRequest::stopFitness>},
    {SweptOption::Stall, "stall", "stall", "--stall", true, 0, MostGenerations, false, std::nullopt,
     "SearchRequest::stallGenerations", setWhole<&SearchRequest::stallGenerations>},
    {SweptOption::Restarts, "restarts", "restarts", "--restarts", true, 0, MaxRestarts, false, std::nullopt,
     "SearchRequest::restarts", setWhole<&SearchRequest::restarts>},
    {SweptOption::Bits, "bits", "bits", "--bits", true, 1, MaxBitsPerCoordinate, false, DefaultBits,
     "SearchRequest::bitsPerCoordinate", setWhole<&SearchRequest::bitsPerCoordinate>},
    {SweptOption::Candidates, "candidates", "candidates", "--candidates", true, 1, MaxRestarts + 1, false,
     std::nullopt, "SearchRequest::candidates", setWhole<&SearchRequest::candidates>},
    {SweptOption::Instances, "instances", "instances", "--instances", true, 1, MaxInstances, false, 1.0,
     "SearchRequest::instances", setWhole<&SearchRequest::instances>},
    {SweptOption::ScaleRange, "scale_range", "scale range", "--scale-range", false, LowestScale, HighestScale, true,
     DefaultScales, "SearchRequest::scaleRange", setRange<&SearchRequest::scaleRange>},
    {SweptOption::AngleRange, "angle_range", "angle range", "--angle-range", false, LowestAngleDeg, HighestAngleDeg,
     true, DefaultAngles, "SearchRequest::angleRange", setRange<&SearchRequest::angleRange>},
};

// Between a range's ends in text: no comma, so that a range is one field of
// the results file.
constexpr std::string_view RangeSeparator = "..";

// The shortest text that reads back as `value`: what was typed, and two
// values that differ never look the same.
std::string shortReal(double value)
{
    // The shortest form of a double takes at most 24 characters, so the conversion cannot run out
    // of room and its error code needs no check.
    char text[40];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

bool readReal(std::string_view text, double &value)
{
    // from_chars stops at the first character that does not fit and accepts "inf" and "nan", hence
    // the tests for the end and for a finite value: "0.3x" is refused.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    return error == std::errc() && end == text.data() + text.size() && std::isfinite(value);
}

bool readWhole(std::string_view text, double &value)
{
    long long whole = 0;
    // Parsed as an integer, so "4.0" and "1e3" are refused: parsing stops before the end of the
    // text. A number too large for long long sets the error.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), whole);
    value = static_cast<double>(whole);
    return error == std::errc() && end == text.data() + text.size();
}

} // namespace

std::string sweptValueText(const SweptOptionInfo &option, const SweptValue &value)
{
    if (option.range)
        return shortReal(value.low) + std::string(RangeSeparator) + shortReal(value.high);
    return option.whole ? std::to_string(static_cast<long long>(value.low)) : shortReal(value.low);
}

std::string sweptValueArgument(const SweptOptionInfo &option, const SweptValue &value)
{
    return option.range ? shortReal(value.low) + ',' + shortReal(value.high) : sweptValueText(option, value);
}

std::optional<SweptValue> readSweptValue(const SweptOptionInfo &option, std::string_view text)
{
    const auto within = [&](double v) { return v >= option.lowest && v <= option.highest; };
    if (option.range) {
        // shortReal never ends a number with a point, so the first ".." is the separator: "0.5..2"
        // splits at index 3 into 0.5 and 2. Ends that are equal or reversed are refused, as is an
        // end outside the option's bounds.
        const std::size_t at = text.find(RangeSeparator);
        double low = 0.0;
        double high = 0.0;
        if (at == std::string_view::npos || !readReal(text.substr(0, at), low)
            || !readReal(text.substr(at + RangeSeparator.size()), high) || !within(low) || !within(high)
            || !(low < high))
            return std::nullopt;
        return SweptValue(low, high);
    }
    double value = 0.0;
    if (!(option.whole ? readWhole(text, value) : readReal(text, value)) || !within(value))
        return std::nullopt;
    return SweptValue(value);
}

std::span<const SweptOptionInfo, SweptOptionCount> sweptOptions()
{
    return Options;
}

std::vector<SettingTerm> settingTerms(const RunSetting &setting)
{
    std::vector<SettingTerm> terms{{"population", std::to_string(setting.populationSize)},
                                   {"cross", shortReal(setting.crossRate)},
                                   {"mutation", shortReal(setting.mutationRate)}};
    for (const SweptOptionInfo &option : Options)
        if (const std::optional<SweptValue> &value = setting.value(option.id))
            terms.push_back({option.label, sweptValueText(option, *value)});
    return terms;
}

std::string termValue(const RunSetting &setting, std::string_view name)
{
    for (const SettingTerm &term : settingTerms(setting))
        if (term.name == name)
            return term.value;
    return "default";
}

std::vector<std::string_view> varyingTerms(const std::vector<RunSetting> &settings)
{
    // These views point at literals and at the static table, so the names returned stay valid
    // after `settings` is gone.
    std::vector<std::string_view> names{"population", "cross", "mutation"};
    for (const SweptOptionInfo &option : Options)
        names.push_back(option.label);
    std::vector<std::string_view> varying;
    for (const std::string_view name : names) {
        // Comparing with the first setting is enough: if none differs from it, all are alike.
        // Values are compared as text, so an option given as 4 in one setting and unset in
        // another, which reads "default", counts as varying. With no settings the test never runs,
        // so front() is not reached and the result is empty.
        const bool differs = std::any_of(settings.begin(), settings.end(), [&](const RunSetting &setting) {
            return termValue(setting, name) != termValue(settings.front(), name);
        });
        if (differs)
            varying.push_back(name);
    }
    return varying;
}

std::string settingLabel(const RunSetting &setting, const std::vector<std::string_view> &names)
{
    std::string label;
    auto add = [&](std::string_view name, const std::string &value) {
        label += label.empty() ? "" : ", ";
        label += std::string(name) + ' ' + value;
    };
    // Without names the loop further down adds nothing, so the label comes from this branch alone
    // and leaves out options not given; a name asked for explicitly shows as "default" instead.
    if (names.empty()) {
        for (const SettingTerm &term : settingTerms(setting))
            add(term.name, term.value);
    }
    for (const std::string_view name : names)
        add(name, termValue(setting, name));
    return label;
}
