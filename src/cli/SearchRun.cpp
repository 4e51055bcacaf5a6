/*
 * Runs one search on the program-wide Population, handing it to the observer after the first
 * evaluation and after each generation.
 */
#include "SearchRun.h"

#include "PlacementGenome.h"
#include "SimpleGaCore.h"

namespace {

// Four Gray-coded bytes: x, y, scale, angle.
constexpr int PlacementGeneLength = 32;

} // namespace

SearchRun::SearchRun(const SearchSettings &settings)
    : settings(settings)
{
}

SearchRun::~SearchRun()
{
    // Pointers obtained from population() are invalid from here on.
    Population.reset();
}

SearchResult SearchRun::run(const Observer &observer)
{
    Population = std::make_unique<TPopulation>(createGenoType<TGenoTypeMatch>);
    Population->Initialize(settings.populationSize, PlacementGeneLength);
    Population->EvaluateAndFindBest();

    SearchResult result;
    if (!observer(0, *Population)) {
        result.stopped = true;
        return result;
    }
    do {
        Population->NextGeneration(ckUniform, true, settings.crossRate, settings.mutationRate);
        ++result.generationsRun;
        if (!observer(result.generationsRun, *Population)) {
            // Leaves before the goal test, so a run stopped here reports goalReached as false even
            // if this generation met the goal.
            result.stopped = true;
            break;
        }
        result.goalReached = Population->Elite().Fitness() >= StopFitness;
    } while (!result.goalReached && result.generationsRun < settings.generations);
    return result;
}

const TPopulation *SearchRun::population() const
{
    return Population.get();
}
