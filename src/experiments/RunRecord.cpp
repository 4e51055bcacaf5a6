#include "RunRecord.h"

#include <algorithm>
#include <iterator>

double RunRecord::bestFitnessAt(int generation) const
{
    // Found by halving: a report asks at hundreds of generations of runs with thousands of steps.
    const auto after = std::upper_bound(bestFitnessSteps.begin(), bestFitnessSteps.end(), generation,
                                        [](int g, const std::pair<int, double> &step) { return g < step.first; });
    return after == bestFitnessSteps.begin() ? 0.0 : std::prev(after)->second;
}

bool runOrder(const RunRecord &a, const RunRecord &b)
{
    if (a.setting != b.setting)
        return a.setting < b.setting;
    return a.seed < b.seed;
}
