#include "BatchPlan.h"

#include <algorithm>
#include <set>

std::vector<PlannedRun> planBatch(const std::vector<int> &populationSizes, const std::vector<double> &crossRates,
                                  const std::vector<double> &mutationRates, const std::vector<std::uint32_t> &seeds)
{
    const std::set<int> populations(populationSizes.begin(), populationSizes.end());
    const std::set<double> crosses(crossRates.begin(), crossRates.end());
    const std::set<double> mutations(mutationRates.begin(), mutationRates.end());
    const std::set<std::uint32_t> orderedSeeds(seeds.begin(), seeds.end());
    std::vector<PlannedRun> plan;
    for (const int population : populations)
        for (const double cross : crosses)
            for (const double mutation : mutations)
                for (const std::uint32_t seed : orderedSeeds)
                    plan.push_back({{population, cross, mutation}, seed});
    return plan;
}

std::vector<PlannedRun> shardOf(const std::vector<PlannedRun> &plan, int shard, int shards)
{
    std::vector<PlannedRun> part;
    for (std::size_t i = static_cast<std::size_t>(shard - 1); i < plan.size(); i += static_cast<std::size_t>(shards))
        part.push_back(plan[i]);
    return part;
}
