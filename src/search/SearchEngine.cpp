#include "SearchEngine.h"

struct SearchEngine::OwnParts {
    TMersenneTwister random;
    TGaContext ga{random};
    TEvalFitness evaluator;
    std::unique_ptr<TPopulation> population;
};

SearchEngine::SearchEngine()
    : own(std::make_unique<OwnParts>())
    , parts{own->ga, own->evaluator, own->population}
{
    seed(0);
}

SearchEngine::SearchEngine(SearchParts parts)
    : parts(parts)
{
}

SearchEngine::~SearchEngine() = default;

void SearchEngine::setPictures(const QImage &picture, const QImage &templ)
{
    TEvalFitness &evaluator = parts.evaluator;
    evaluator.SetPicture(picture);
    evaluator.ClearTemplates();
    evaluator.AddTemplate(templ);
    evaluator.PrepareTemplates();
}

void SearchEngine::seed(std::uint32_t seed)
{
    parts.ga.ReseedWithClockKey(seed, 0);
}

void SearchEngine::reseedAsNew(std::uint32_t seed)
{
    static TMersenneTwister unusedRandom;
    static const TGaContext newContext{unusedRandom};
    parts.ga.SetPopulationSize(newContext.FPopulationSize);
    parts.ga.SetGeneLength(newContext.FGeneLength);
    this->seed(seed);
}

void SearchEngine::start(int populationSize)
{
    // The old population goes first, as a reset frees it before it makes the new one.
    parts.population.reset();
    parts.population = std::make_unique<TPopulation>(PlacementGenoTypeClass(parts.evaluator), parts.ga);
    parts.population->Initialize(populationSize, PlacementGeneLength);
    parts.population->EvaluateAndFindBest();
}

void SearchEngine::step(double crossRate, double mutationRate)
{
    parts.population->NextGeneration(ckUniform, true, crossRate, mutationRate);
}

bool SearchEngine::goalReached(double stopFitness) const
{
    return parts.population->Elite().Fitness() >= stopFitness;
}

SearchOutcome SearchEngine::run(SearchSettings settings, SearchObserver &observer)
{
    stopRequested = false;
    SearchOutcome outcome;
    double bestSoFar = population().Elite().Fitness();
    int generationsWithoutBetter = 0;
    for (;;) {
        // The limit and the rates are read anew before every generation.
        observer.beforeGeneration(settings);
        if (outcome.generationsRun >= settings.generations)
            break;
        step(settings.crossRate, settings.mutationRate);
        ++outcome.generationsRun;
        outcome.goalReached = goalReached(settings.stopFitness);
        const double best = population().Elite().Fitness();
        generationsWithoutBetter = best > bestSoFar ? 0 : generationsWithoutBetter + 1;
        bestSoFar = best > bestSoFar ? best : bestSoFar;
        if (!observer.afterGeneration(outcome.generationsRun, outcome.goalReached, population())) {
            outcome.stopped = true;
            break;
        }
        if (outcome.goalReached)
            break;
        if (settings.stallGenerations > 0 && generationsWithoutBetter >= settings.stallGenerations) {
            outcome.stalled = true;
            break;
        }
        if (stopRequested) {
            outcome.stopped = true;
            break;
        }
    }
    return outcome;
}
