#include "SearchEngine.h"

#include "BlurMatch.h"

#include <algorithm>
#include <cmath>

namespace {

// Two restarts' placements are the same spot when their centres lie within
// this share of the template's shorter side, and scale and angle are as close.
constexpr double SameSpotShareOfSide = 0.125;
constexpr double SameSpotScale = 0.1;
constexpr double SameSpotAngleDeg = 4.0;

} // namespace

struct SearchEngine::OwnParts {
    MersenneTwister random;
    GaContext ga{random};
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
    correlations.reset();
}

void SearchEngine::setComponents(const SearchComponents &components)
{
    chosen = components;
    correlations.reset();
}

void SearchEngine::prepareFineSearch()
{
    if ((chosen.invariantFitness || chosen.refine) && !correlations) {
        const QImage masked = chosen.mask ? templ : templ.convertToFormat(QImage::Format_RGB32);
        const bool pyramid = chosen.pyramid && chosen.invariantFitness;
        correlations = std::make_unique<CorrelationPyramid>(
            picture, masked, pyramid ? CoarsestFactor(templ.width(), templ.height()) : 1,
            chosen.cornerOcclusion && chosen.invariantFitness);
    }
    space = std::make_unique<FinePlacementSpace>();
    space->bitsPerCoordinate = chosen.bitsPerCoordinate;
    space->pictureWidth = parts.evaluator.FPictureWidth;
    space->pictureHeight = parts.evaluator.FPictureHeight;
    if (chosen.invariantFitness) {
        space->score = [pyramid = correlations.get(), level = searchLevel()](const ContinuousPlacement &p) {
            return InvariantFitness::fitnessOf(pyramid->correlation(level, p));
        };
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

int SearchEngine::searchLevel() const
{
    return correlations && chosen.invariantFitness ? correlations->coarsest() : 0;
}

void SearchEngine::start(int populationSize)
{
    kept.reset();
    restartResults.clear();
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
    restartResults.clear();
    advance(crossRate, mutationRate);
}

void SearchEngine::advance(double crossRate, double mutationRate)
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
    kept.reset();
    restartResults.clear();
    goalAtFullResolution.reset();
    SearchOutcome outcome;
    double bestSoFar = population().Elite().Fitness();
    int generationsWithoutBetter = 0;
    int restartsLeft = chosen.restarts;
    for (;;) {
        // The limit and the rates are read anew before every generation.
        observer.beforeGeneration(settings);
        if (outcome.generationsRun >= settings.generations)
            break;
        // Not step(): that would forget the restarts noted so far.
        advance(settings.crossRate, settings.mutationRate);
        ++outcome.generationsRun;
        const bool goalOnSearchLevel = goalReached(settings.stopFitness);
        outcome.goalReached = goalOnSearchLevel && goalHoldsAtFullResolution(settings.stopFitness);
        const double best = population().Elite().Fitness();
        generationsWithoutBetter = best > bestSoFar ? 0 : generationsWithoutBetter + 1;
        bestSoFar = best > bestSoFar ? best : bestSoFar;
        if (!observer.afterGeneration(outcome.generationsRun, outcome.goalReached, population())) {
            outcome.stopped = true;
            break;
        }
        if (outcome.goalReached)
            break;
        // A goal that holds only on the shrunk picture ends this population
        // as a stall does: its hill stays above the goal.
        const bool stalled = (goalOnSearchLevel && !outcome.goalReached)
            || (settings.stallGenerations > 0 && generationsWithoutBetter >= settings.stallGenerations);
        if (stalled) {
            if (restartsLeft == 0) {
                outcome.stalled = true;
                break;
            }
            // A stalled population rarely leaves its hill: keep what it
            // found and search again from a new random one.
            --restartsLeft;
            noteRestart();
            startPopulation(parts.ga.populationSize_);
            bestSoFar = population().Elite().Fitness();
            generationsWithoutBetter = 0;
        }
        if (stopRequested) {
            outcome.stopped = true;
            break;
        }
    }
    noteRestart();
    keepBest();
    return outcome;
}

bool SearchEngine::goalHoldsAtFullResolution(double stopFitness)
{
    const int level = searchLevel();
    if (level == 0)
        return true;
    const RefineResult atFull = correlations->refineDown(PlacementOf(population().Elite()), level);
    const Candidate confirmed{atFull.placement, InvariantFitness::fitnessOf(atFull.correlation)};
    if (confirmed.fitness < stopFitness)
        return false;
    // Kept as it stands, so that a run at its goal answers with a placement at the goal.
    goalAtFullResolution = confirmed;
    return true;
}

void SearchEngine::noteRestart()
{
    Candidate candidate{PlacementOf(population().Elite()), population().Elite().Fitness()};
    if (chosen.refine) {
        if (!correlations)
            prepareFineSearch();
        const int level = searchLevel();
        const RefineResult result =
            refinePlacement(correlations->fitnessAt(level), correlations->toLevel(candidate.placement, level));
        candidate = {correlations->toFull(result.placement, level), InvariantFitness::fitnessOf(result.correlation)};
    }
    restartResults.push_back(candidate);
}

bool SearchEngine::sameSpot(const ContinuousPlacement &a, const ContinuousPlacement &b) const
{
    const double side = std::min(templ.width(), templ.height());
    // Equal shifts put equal centres in the same place.
    return std::hypot(a.x - b.x, a.y - b.y) < SameSpotShareOfSide * side && std::abs(a.scale - b.scale) < SameSpotScale
           && std::abs(a.angleDeg - b.angleDeg) < SameSpotAngleDeg;
}

void SearchEngine::keepBest()
{
    // The earliest of equally good restarts wins.
    std::stable_sort(restartResults.begin(), restartResults.end(),
                     [](const Candidate &a, const Candidate &b) { return a.fitness > b.fitness; });
    const int level = searchLevel();
    if (level == 0)
        kept = restartResults.front();
    else
        keepBestDown(level);
    if (chosen.matchBlur && chosen.invariantFitness) {
        const BlurMatch matched = RefineWithMatchedBlur(correlations->fitnessAt(0), kept->placement);
        kept = Candidate{matched.refined.placement, InvariantFitness::fitnessOf(matched.refined.correlation)};
    }
}

void SearchEngine::keepBestDown(int level)
{
    std::vector<const Candidate *> followed;
    for (const Candidate &candidate : restartResults) {
        if (static_cast<int>(followed.size()) >= std::max(1, chosen.candidates))
            break;
        if (std::none_of(followed.begin(), followed.end(),
                         [&](const Candidate *other) { return sameSpot(other->placement, candidate.placement); }))
            followed.push_back(&candidate);
    }
    kept = goalAtFullResolution;
    for (const Candidate *candidate : followed) {
        // A refined restart is at the top of its hill on the search level already.
        const RefineResult result = correlations->refineDown(candidate->placement, chosen.refine ? level - 1 : level);
        const Candidate atFull{result.placement, InvariantFitness::fitnessOf(result.correlation)};
        if (!kept || atFull.fitness > kept->fitness)
            kept = atFull;
    }
}

ContinuousPlacement SearchEngine::bestPlacement() const
{
    return kept ? kept->placement : PlacementOf(population().Elite());
}

double SearchEngine::bestFitness() const
{
    return kept ? kept->fitness : population().Elite().Fitness();
}
