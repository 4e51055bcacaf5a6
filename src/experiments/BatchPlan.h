// The runs of a batch: every combination of the settings with every seed,
// sorted by setting and then seed, optionally cut into shards.
#pragma once

#include "RunRecord.h"

#include <cstdint>
#include <vector>

struct PlannedRun {
    RunSetting setting;
    std::uint32_t seed = 0;
};

// Duplicates are dropped, so the plan of a batch does not depend on how
// its lists were spelt.
std::vector<PlannedRun> planBatch(const std::vector<int> &populationSizes, const std::vector<double> &crossRates,
                                  const std::vector<double> &mutationRates, const std::vector<std::uint32_t> &seeds);

// The shard-th (1-based) of `shards` parts: the runs whose place in the
// plan leaves remainder shard - 1 when divided by `shards`, so that every
// part gets a share of every setting.
std::vector<PlannedRun> shardOf(const std::vector<PlannedRun> &plan, int shard, int shards);
