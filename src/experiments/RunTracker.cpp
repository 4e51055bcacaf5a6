#include "RunTracker.h"

#include "ImgHolder.h"
#include "PlacementGenome.h"
#include "SearchEngine.h"
#include "SimpleGaCore.h"

RunTracker::RunTracker(const TEvalFitness &evaluator, const RunConditions &conditions)
    : templateWidth(evaluator.FTemplateWidth)
    , templateHeight(evaluator.FTemplateHeight)
    , truthAbsent(conditions.truthAbsent)
    , tolerance(conditions.tolerance)
{
    if (conditions.truth) {
        const Placement &t = *conditions.truth;
        truth = truthPlacement(t.x, t.y, t.scale, t.angle, templateWidth, templateHeight);
    }
}

Placement RunTracker::placement(const TPopulation &population) const
{
    return placementOf(PlacementOf(population.Elite()), templateWidth, templateHeight);
}

std::optional<PlacementError> RunTracker::error(const Placement &found) const
{
    if (!truth)
        return std::nullopt;
    return placementError(found, *truth, tolerance);
}

void RunTracker::observe(int generation, const TPopulation &population,
                         const std::function<RunCost()> &spentSoFar)
{
    const double best = population.Elite().Fitness();
    // Only a strict rise is stored, so bests of 3, 3 and 5 in generations 0, 1 and 2 leave the
    // steps (0, 3) and (2, 5). A reader must hold the last value until the next step.
    if (steps.empty() || best > steps.back().second)
        steps.emplace_back(generation, best);
    if (truth) {
        if (!error(placement(population))->found) {
            // Losing the placement clears foundSince but keeps firstFound. An elite within the
            // tolerance at generation 4, outside at 6 and within again from 9 gives
            // foundGeneration 9 with the cost spent at 4.
            foundSince.reset();
        } else if (!foundSince) {
            foundSince = generation;
            if (!firstFound)
                firstFound = spentSoFar();
        }
    }
}

RunRecord RunTracker::finish(const RunSetting &setting, std::uint32_t seed, const SearchOutcome &outcome,
                             const SearchEngine &engine, const RunCost &spent) const
{
    RunRecord record;
    record.setting = setting;
    record.seed = seed;
    record.generations = outcome.generationsRun;
    record.goalReached = outcome.goalReached;
    record.stalled = outcome.stalled;
    record.answerSettled = outcome.answerSettled;
    record.restartsRun = outcome.restartsRun;
    const SearchAnswer answer = engine.answer();
    record.fitness = answer.fitness;
    record.placement = placementOf(answer.placement, templateWidth, templateHeight);
    record.error = error(record.placement);
    record.foundGeneration = foundSince;
    if (answer.presence)
        record.presence = RunPresence{answer.presence->present, answer.presence->confidence};
    if (truthAbsent) {
        record.truthAbsent = true;
        record.error = PlacementError{};
        record.error->found = answer.presence && !answer.presence->present;
    }
    // The answer of a run that found only when it was finished was found at its end.
    if (record.error && record.error->found)
        record.foundCost = firstFound.value_or(spent);
    record.evaluations = spent.evaluations;
    record.cpuSeconds = spent.cpuSeconds;
    record.bestFitnessSteps = steps;
    return record;
}
