// The runs of a batch: every combination of the settings with every seed,
// sorted by setting and then seed, optionally cut into shards; and the
// configuration each setting searches with.
#pragma once

#include "RunRecord.h"
#include "SearchConfiguration.h"

#include <cstdint>
#include <functional>
#include <vector>

struct PlannedRun {
    RunSetting setting;
    std::uint32_t seed = 0;
};

// The values a batch takes for each option of a setting; the population
// and the rates have at least one each.
struct SettingLists {
    std::vector<int> populationSizes{DefaultSearchSettings.populationSize};
    std::vector<double> crossRates{DefaultSearchSettings.crossRate};
    std::vector<double> mutationRates{DefaultSearchSettings.mutationRate};
    // In SweptOption's order; an empty list leaves the option to the search.
    std::array<std::vector<SweptValue>, SweptOptionCount> given{};

    std::vector<SweptValue> &of(SweptOption option) { return given[static_cast<std::size_t>(option)]; }
    const std::vector<SweptValue> &of(SweptOption option) const { return given[static_cast<std::size_t>(option)]; }
    // The most values any option has: above 1, the lists make a batch.
    std::size_t longest() const;
};

// Calls `visit` with every combination of the lists, ascending in
// RunSetting's order: by population, cross rate, mutation rate, then the
// swept options in SweptOption's order. Duplicates are dropped, so the
// settings do not depend on how the lists were spelt. Stops early when
// `visit` returns false.
void forEachSetting(const SettingLists &lists, const std::function<bool(const RunSetting &)> &visit);
std::vector<RunSetting> planSettings(const SettingLists &lists);
// How many settings forEachSetting visits, at most SIZE_MAX.
std::size_t settingCount(const SettingLists &lists);

// Every setting with every seed, by setting, then seed; duplicate seeds are dropped.
std::vector<PlannedRun> planBatch(const std::vector<RunSetting> &settings, const std::vector<std::uint32_t> &seeds);
// The same for the population sizes and rates alone.
std::vector<PlannedRun> planBatch(const std::vector<int> &populationSizes, const std::vector<double> &crossRates,
                                  const std::vector<double> &mutationRates, const std::vector<std::uint32_t> &seeds);

// The shard-th (1-based) of `shards` parts: the runs whose place in the
// plan leaves remainder shard - 1 when divided by `shards`, so that every
// part gets a share of every setting.
std::vector<PlannedRun> shardOf(const std::vector<PlannedRun> &plan, int shard, int shards);

// `base` with each option `setting` was given in place of the base's.
SearchRequest requestFor(const SearchRequest &base, const RunSetting &setting);

// The configuration a run of `setting` searches with: requestFor resolved
// by resolveSearch for a picture of this size, with the setting's
// population and rates; with resolveSearch's error when it refuses it.
ResolvedSearch resolveSetting(const SearchRequest &base, const RunSetting &setting, int pictureWidth,
                              int pictureHeight);
