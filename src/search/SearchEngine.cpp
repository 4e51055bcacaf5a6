#include "SearchEngine.h"

#include <algorithm>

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

void SearchEngine::setPictures(const QImage &newPicture, const QImage &newTemplate)
{
    TEvalFitness &evaluator = parts.evaluator;
    evaluator.SetPicture(newPicture);
    evaluator.ClearTemplates();
    evaluator.AddTemplate(newTemplate);
    evaluator.PrepareTemplates();
    // The correlation reads the colours and the alpha, which the gray store drops.
    picture = newPicture;
    templ = newTemplate;
    invariant.reset();
}

void SearchEngine::setComponents(const SearchComponents &components)
{
    chosen = components;
    invariant.reset();
}

void SearchEngine::prepareFineSearch()
{
    if (chosen.invariantFitness || chosen.refine) {
        if (!invariant) {
            const QImage masked = chosen.mask ? templ : templ.convertToFormat(QImage::Format_RGB32);
            invariant = std::make_unique<InvariantFitness>(picture, masked);
        }
    }
    space = std::make_unique<FinePlacementSpace>();
    space->bitsPerCoordinate = chosen.bitsPerCoordinate;
    space->pictureWidth = parts.evaluator.FPictureWidth;
    space->pictureHeight = parts.evaluator.FPictureHeight;
    if (chosen.invariantFitness) {
        space->score = [fitness = invariant.get()](const ContinuousPlacement &p) { return fitness->fitness(p); };
    } else {
        space->score = [evaluator = &parts.evaluator](const ContinuousPlacement &p) {
            return evaluator->CalcFitness(0, p.x, p.y, p.angleDeg, p.scale);
        };
    }
}

void SearchEngine::seed(std::uint32_t seed)
{
    parts.ga.ReseedWithClockKey(seed, 0);
}

void SearchEngine::reseedAsNew(std::uint32_t seed)
{
    // A new context holds the largest settings until its first population.
    parts.ga.SetPopulationSize(MaxPopulationSize);
    parts.ga.SetGeneLength(MaxGeneLength);
    this->seed(seed);
}

void SearchEngine::start(int populationSize)
{
    kept.reset();
    startPopulation(populationSize);
}

void SearchEngine::startPopulation(int populationSize)
{
    // The old population goes first, as a reset frees it before it makes the new one.
    parts.population.reset();
    if (chosen.isExact()) {
        parts.population = std::make_unique<TPopulation>(PlacementGenoTypeClass(parts.evaluator), parts.ga);
        parts.population->Initialize(populationSize, PlacementGeneLength);
    } else {
        prepareFineSearch();
        parts.population = std::make_unique<TPopulation>(FineGenoTypeClass(*space), parts.ga);
        parts.population->Initialize(populationSize, space->geneLength());
    }
    parts.population->EvaluateAndFindBest();
}

void SearchEngine::step(double crossRate, double mutationRate)
{
    kept.reset();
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
    int restartsLeft = chosen.restarts;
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
            if (restartsLeft == 0) {
                outcome.stalled = true;
                break;
            }
            // A stalled population rarely leaves its hill: keep what it
            // found and search again from a new random one.
            --restartsLeft;
            keepBest();
            startPopulation(parts.ga.FPopulationSize);
            bestSoFar = population().Elite().Fitness();
            generationsWithoutBetter = 0;
        }
        if (stopRequested) {
            outcome.stopped = true;
            break;
        }
    }
    keepBest();
    return outcome;
}

void SearchEngine::keepBest()
{
    Candidate candidate{PlacementOf(population().Elite()), population().Elite().Fitness()};
    if (chosen.refine) {
        if (!invariant)
            prepareFineSearch();
        const RefineResult result = refinePlacement(*invariant, candidate.placement);
        candidate = {result.placement, InvariantFitness::fitnessOf(result.correlation)};
    }
    if (!kept || candidate.fitness > kept->fitness)
        kept = candidate;
}

ContinuousPlacement SearchEngine::bestPlacement() const
{
    return kept ? kept->placement : PlacementOf(population().Elite());
}

double SearchEngine::bestFitness() const
{
    return kept ? kept->fitness : population().Elite().Fitness();
}
