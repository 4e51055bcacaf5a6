// The setting of a run: what a batch varies, and what its runs are grouped
// and sorted by. The population and the two rates always; each other
// numeric search option only when the batch was given it, as given (the
// run's configuration is resolved from it, see resolveSetting).
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The options a batch may sweep besides the population and the rates, in
// the order of their results columns, which is also the plan's order.
enum class SweptOption {
    MaxGenerations,
    StopFitness,
    Stall,
    Restarts,
    Bits,
    Candidates,
    Instances,
    ScaleRange,
    AngleRange
};
inline constexpr std::size_t SweptOptionCount = 9;

// A swept option's value: a number, or the two ends of a range.
struct SweptValue {
    double low = 0.0;
    double high = 0.0; // the number again for a number

    constexpr SweptValue() = default;
    constexpr SweptValue(double number)
        : low(number)
        , high(number)
    {
    }
    constexpr SweptValue(double min, double max)
        : low(min)
        , high(max)
    {
    }
    friend auto operator<=>(const SweptValue &, const SweptValue &) = default;
};

struct SearchRequest;

// What a value of the option does: sets its member of the request.
using ApplySweptValue = void (*)(SearchRequest &request, const SweptValue &value);

// A swept option declared once: the command line's option, its bounds and
// default, its results column and the request member it sets are all read
// from here.
struct SweptOptionInfo {
    SweptOption id;
    std::string_view column; // in the results file and the JSON summary
    std::string_view label;  // in the summary table and the report
    std::string_view option; // on the command line
    bool whole;              // a whole number, not a real
    double lowest;
    double highest;
    // MIN,MAX on the command line, MIN..MAX in the results and the labels,
    // each end within lowest .. highest and MIN below MAX.
    bool range = false;
    // The exact search's value when the option is not given; none where the
    // search chooses (the preset's) or nothing is done (off).
    std::optional<SweptValue> byDefault;
    std::string_view member; // the request member it sets, as the manual names it
    ApplySweptValue apply = nullptr;
};

// Every swept option, in SweptOption's order.
std::span<const SweptOptionInfo, SweptOptionCount> sweptOptions();

struct RunSetting {
    int populationSize = 50;
    double crossRate = 0.8;
    double mutationRate = 0.01;
    // Each swept option as given, in SweptOption's order; unset when the
    // batch was not given it, so that the search's own value applies (the
    // exact search's, or the preset's for the picture).
    std::array<std::optional<SweptValue>, SweptOptionCount> given{};

    std::optional<SweptValue> &value(SweptOption option) { return given[static_cast<std::size_t>(option)]; }
    const std::optional<SweptValue> &value(SweptOption option) const
    {
        return given[static_cast<std::size_t>(option)];
    }

    // Population, rates, then the swept options in order, unset first.
    auto operator<=>(const RunSetting &) const = default;
};

// A swept option's value as the results file and the labels give it:
// "4", "0.3", "-180..180".
std::string sweptValueText(const SweptOptionInfo &option, const SweptValue &value);
// The same value as the command line spells it: "-180,180" for a range.
std::string sweptValueArgument(const SweptOptionInfo &option, const SweptValue &value);
// sweptValueText read back, within the option's bounds; nullopt when it is not.
std::optional<SweptValue> readSweptValue(const SweptOptionInfo &option, std::string_view text);

// One part of a setting as people read it: "population" and "50".
struct SettingTerm {
    std::string_view name;
    std::string value;
};

// The population and the rates, then each option the setting was given.
std::vector<SettingTerm> settingTerms(const RunSetting &setting);

// The names of the terms in which some of `settings` differ (a term that
// only some of them have counts), in settingTerms' order.
std::vector<std::string_view> varyingTerms(const std::vector<RunSetting> &settings);

// The value of the term `name` as settingTerms gives it; "default" for an
// option the setting was not given.
std::string termValue(const RunSetting &setting, std::string_view name);

// "restarts 4, bits 10": the setting in the terms `names`, or in all its
// terms when `names` is empty.
std::string settingLabel(const RunSetting &setting, const std::vector<std::string_view> &names);
