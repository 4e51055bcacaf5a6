/*
 * Looks up a run's best fitness from its sparse steps, and orders runs.
 */
#include "RunRecord.h"

double RunRecord::bestFitnessAt(int generation) const
{
    double best = 0.0;
    // Needs steps in ascending generation: with steps at 0 and 7, generation 5 gives the first;
    // before any step, 0.
    for (const auto &[stepGeneration, fitness] : bestFitnessSteps) {
        if (stepGeneration > generation)
            break;
        best = fitness;
    }
    return best;
}

bool runOrder(const RunRecord &a, const RunRecord &b)
{
    if (a.setting != b.setting)
        return a.setting < b.setting;
    return a.seed < b.seed;
}
