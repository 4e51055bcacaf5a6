#include "BatchPlan.h"

#include <algorithm>
#include <limits>
#include <set>

namespace {

// One option's values, ascending and distinct; an option not given has the
// one value "unset".
using Dimension = std::vector<std::optional<SweptValue>>;

template <class Value>
Dimension dimension(const std::vector<Value> &values)
{
    const std::set<Value> distinct(values.begin(), values.end());
    Dimension choices(distinct.begin(), distinct.end());
    // One unset choice stands in for an empty list, because a dimension of size 0 would leave
    // settingAt() nothing to index and make settingCount() divide by zero.
    if (choices.empty())
        choices.push_back(std::nullopt);
    return choices;
}

// In RunSetting's order, so that counting up like an odometer, the last
// dimension fastest, visits the settings ascending.
std::vector<Dimension> dimensions(const SettingLists &lists)
{
    // These three positions are fixed: settingAt() reads them by index and expects the swept
    // options from index 3 on.
    std::vector<Dimension> all{dimension(lists.populationSizes), dimension(lists.crossRates),
                               dimension(lists.mutationRates)};
    for (const std::vector<SweptValue> &given : lists.given)
        all.push_back(dimension(given));
    return all;
}

RunSetting settingAt(const std::vector<Dimension> &all, const std::vector<std::size_t> &at)
{
    RunSetting setting;
    // The first three values are dereferenced unchecked, so their lists must each hold at least
    // one value; only the swept options may stay unset.
    setting.populationSize = static_cast<int>(all[0][at[0]]->low);
    setting.crossRate = all[1][at[1]]->low;
    setting.mutationRate = all[2][at[2]]->low;
    for (std::size_t i = 0; i < SweptOptionCount; ++i)
        setting.given[i] = all[3 + i][at[3 + i]];
    return setting;
}

} // namespace

std::size_t SettingLists::longest() const
{
    std::size_t most = std::max({populationSizes.size(), crossRates.size(), mutationRates.size()});
    for (const std::vector<SweptValue> &values : given)
        most = std::max(most, values.size());
    return most;
}

void forEachSetting(const SettingLists &lists, const std::function<bool(const RunSetting &)> &visit)
{
    const std::vector<Dimension> all = dimensions(lists);
    std::vector<std::size_t> at(all.size(), 0);
    for (;;) {
        if (!visit(settingAt(all, at)))
            return;
        std::size_t d = all.size();
        // A position that reaches its size returns to 0 and the one to its left advances. With
        // sizes 1, 2 and 3, (0,0,2) becomes (0,1,0); after (0,1,2) every position wraps, d reaches
        // 0 and the walk ends.
        while (d > 0 && ++at[d - 1] == all[d - 1].size())
            at[--d] = 0;
        if (d == 0)
            return;
    }
}

std::vector<RunSetting> planSettings(const SettingLists &lists)
{
    std::vector<RunSetting> settings;
    forEachSetting(lists, [&](const RunSetting &setting) {
        settings.push_back(setting);
        return true;
    });
    return settings;
}

std::size_t settingCount(const SettingLists &lists)
{
    std::size_t count = 1;
    for (const Dimension &values : dimensions(lists)) {
        // Tested by division before multiplying, so a product too large for the type is reported
        // as the maximum instead of wrapping round to a small count.
        if (count > std::numeric_limits<std::size_t>::max() / values.size())
            return std::numeric_limits<std::size_t>::max();
        count *= values.size();
    }
    return count;
}

std::vector<PlannedRun> planBatch(const std::vector<RunSetting> &settings, const std::vector<std::uint32_t> &seeds)
{
    // Sorted and made distinct here too, since callers may pass settings and seeds in any order.
    // The seeds of one setting end up side by side: 2 settings with 3 seeds give 6 runs, the first
    // 3 sharing a setting.
    const std::set<RunSetting> orderedSettings(settings.begin(), settings.end());
    const std::set<std::uint32_t> orderedSeeds(seeds.begin(), seeds.end());
    std::vector<PlannedRun> plan;
    plan.reserve(orderedSettings.size() * orderedSeeds.size());
    for (const RunSetting &setting : orderedSettings)
        for (const std::uint32_t seed : orderedSeeds)
            plan.push_back({setting, seed});
    return plan;
}

std::vector<PlannedRun> planBatch(const std::vector<int> &populationSizes, const std::vector<double> &crossRates,
                                  const std::vector<double> &mutationRates, const std::vector<std::uint32_t> &seeds)
{
    SettingLists lists;
    lists.populationSizes = populationSizes;
    lists.crossRates = crossRates;
    lists.mutationRates = mutationRates;
    return planBatch(planSettings(lists), seeds);
}

std::vector<PlannedRun> shardOf(const std::vector<PlannedRun> &plan, int shard, int shards)
{
    std::vector<PlannedRun> part;
    // Deals the runs out in turn: shard 2 of 3 over 7 runs takes indices 1 and 4. Needs 1 <= shard
    // <= shards; the shards then cover each run exactly once, and one numbered beyond the plan's
    // size is empty.
    for (std::size_t i = static_cast<std::size_t>(shard - 1); i < plan.size(); i += static_cast<std::size_t>(shards))
        part.push_back(plan[i]);
    return part;
}

SearchRequest requestFor(const SearchRequest &base, const RunSetting &setting)
{
    SearchRequest request = base;
    for (const SweptOptionInfo &option : sweptOptions())
        if (const std::optional<SweptValue> &value = setting.value(option.id))
            option.apply(request, *value);
    return request;
}

ResolvedSearch resolveSetting(const SearchRequest &base, const RunSetting &setting, int pictureWidth,
                              int pictureHeight)
{
    ResolvedSearch resolved = resolveSearch(requestFor(base, setting), pictureWidth, pictureHeight);
    SearchSettings &run = resolved.configuration.run;
    // requestFor() does not carry these three, so they are written after resolving, over whatever
    // the resolved configuration held.
    run.populationSize = setting.populationSize;
    run.crossRate = setting.crossRate;
    run.mutationRate = setting.mutationRate;
    return resolved;
}
