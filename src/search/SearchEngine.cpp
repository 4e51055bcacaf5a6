#include "SearchEngine.h"

#include "PlacedGenoType.h"

#include <algorithm>

SearchEngine::SearchEngine()
    : own(std::make_unique<OwnParts>())
{
    seed(0);
    stopRelay.flag = &stopRequested;
    own->ga.stop_ = StopRequest(&stopRequested, &stopRelay);
}

void SearchEngine::StopRelay::poll()
{
    if (watched != nullptr && watched->load(std::memory_order_relaxed))
        flag->store(true, std::memory_order_relaxed);
    if (observer != nullptr)
        observer->whileBusy();
}

bool SearchEngine::stopAsked()
{
    return StopRequest(&stopRequested, &stopRelay).requested();
}

SearchEngine::~SearchEngine() = default;

void SearchEngine::setPictures(const QImage &newPicture, const QImage &newTemplate)
{
    TEvalFitness &evaluator = own->evaluator;
    evaluator.SetPicture(newPicture);
    evaluator.ClearTemplates();
    evaluator.AddTemplate(newTemplate);
    evaluator.PrepareTemplates();
    // The correlation reads the colours and the alpha, which the gray store drops.
    picture = newPicture;
    templ = newTemplate;
    shared.reset();
    settleColour();
    strategy.reset();
    populationEvaluations = 0;
}

void SearchEngine::sharePictures(std::shared_ptr<const PreparedPictures> prepared)
{
    own->evaluator.sharePicturesOf(prepared->evaluator());
    picture = prepared->picture();
    templ = prepared->templ();
    shared = std::move(prepared);
    settleColour();
    strategy.reset();
    populationEvaluations = 0;
}

void SearchEngine::configure(const SearchConfiguration &configuration)
{
    asked = configuration;
    settleColour();
    strategy.reset();
    populationEvaluations = 0;
}

void SearchEngine::settleColour()
{
    // Only a search that asks for colour looks at the pixels for it.
    if (!asked.correlation.colour) {
        configured = asked;
        return;
    }
    configured = colourSettled(asked, shared ? shared->holdsColour() : picturesHoldColour(picture, templ));
}

MatchingStrategy &SearchEngine::matching()
{
    if (!strategy) {
        strategy = makeMatchingStrategy(configured, own->evaluator, picture, templ,
                                        shared ? shared->pyramidFor(configured) : nullptr);
        strategy->watchStop(StopRequest(&stopRequested, &stopRelay));
    }
    return *strategy;
}

void SearchEngine::reseedWithClockKey(std::uint32_t tickCount, std::uint32_t dayNumber)
{
    own->ga.ReseedWithClockKey(tickCount, dayNumber);
}

void SearchEngine::seedFromClock()
{
    own->random.init_by_array(DefaultKey.data(), static_cast<int>(DefaultKey.size()));
    reseedWithClockKey(TickCount(), LocalDayNumber());
}

void SearchEngine::reseedAsNew(std::uint32_t seed, std::uint32_t dayNumber)
{
    // A new context holds the largest settings until its first population.
    own->ga.SetPopulationSize(MaxPopulationSize);
    own->ga.SetGeneLength(MaxGeneLength);
    reseedWithClockKey(seed, dayNumber);
}

void SearchEngine::start(int populationSize)
{
    // As a run, it forgets a request that came before it.
    stopRequested = false;
    finished.reset();
    matching().forget();
    matching().resetEvaluations();
    populationEvaluations = 0;
    startPopulation(populationSize);
}

void SearchEngine::startPopulation(int populationSize)
{
    // The old population goes first, as a reset frees it before it makes the new one.
    own->population.reset();
    MatchingStrategy &strategy = matching();
    own->population = std::make_unique<TPopulation>(strategy.genoTypeClass(), own->ga);
    own->population->Initialize(populationSize, strategy.geneLength());
    cutShort = CutShort::Start;
    completeStart();
}

void SearchEngine::completeStart()
{
    if (cutShort != CutShort::Start)
        return;
    try {
        own->population->EvaluateAndFindBest();
        cutShort = CutShort::Nothing;
        populationEvaluations += own->population->Count();
    } catch (const EvaluationsStopped &) {
    }
}

void SearchEngine::step(double crossRate, double mutationRate)
{
    stopRequested = false;
    finished.reset();
    completeStart();
    advance(crossRate, mutationRate);
}

bool SearchEngine::advance(double crossRate, double mutationRate)
{
    if (cutShort == CutShort::Start)
        return false;
    TPopulation &population = *own->population;
    try {
        // Every draw of a generation comes before its evaluations, so
        // evaluating it all again ends it as it would have ended.
        if (cutShort == CutShort::Generation) {
            population.EvaluateAll();
            population.RestoreElite();
            population.FindBest();
        } else {
            cutShort = CutShort::Generation;
            population.NextGeneration(ckUniform, true, crossRate, mutationRate);
        }
        cutShort = CutShort::Nothing;
        populationEvaluations += population.Count();
    } catch (const EvaluationsStopped &) {
    }
    return cutShort == CutShort::Nothing;
}

bool SearchEngine::goalReached(double stopFitness) const
{
    return own->population->Elite().Fitness() >= stopFitness;
}

SearchOutcome SearchEngine::run(SearchSettings settings, SearchObserver &observer)
{
    stopRequested = false;
    const ServedBy serving(stopRelay, observer);
    finished.reset();
    MatchingStrategy &strategy = matching();
    strategy.forget();
    completeStart();
    SearchOutcome outcome;
    double bestSoFar = population().Elite().Fitness();
    int generationsWithoutBetter = 0;
    RestartNote restart;
    restart.restarts = configured.restarts;
    for (;;) {
        // The limit and the rates are read anew before every generation.
        observer.beforeGeneration(settings);
        if (outcome.generationsRun >= settings.generations)
            break;
        if (!advance(settings.crossRate, settings.mutationRate)) {
            outcome.stopped = true;
            break;
        }
        ++outcome.generationsRun;
        const bool goalWhereScored = goalReached(settings.stopFitness);
        outcome.goalReached = goalWhereScored && strategy.confirmGoal(population().Elite(), settings.stopFitness);
        const double best = population().Elite().Fitness();
        generationsWithoutBetter = best > bestSoFar ? 0 : generationsWithoutBetter + 1;
        bestSoFar = best > bestSoFar ? best : bestSoFar;
        if (!observer.afterGeneration(outcome.generationsRun, outcome.goalReached, population())) {
            outcome.stopped = true;
            break;
        }
        if (outcome.goalReached)
            break;
        // A goal that holds only where it is scored (the shrunk picture)
        // ends this population as a stall does: its hill stays above the goal.
        const bool stalled = (goalWhereScored && !outcome.goalReached)
            || (settings.stallGenerations > 0 && generationsWithoutBetter >= settings.stallGenerations);
        if (stalled) {
            outcome.answerSettled = outcome.restartsRun < configured.restarts && strategy.answerSettled();
            // Judged on candidates cut short, or while a restart's population would wait.
            if (stopAsked()) {
                outcome.answerSettled = false;
                outcome.stopped = true;
                break;
            }
            if (outcome.restartsRun == configured.restarts || outcome.answerSettled) {
                outcome.stalled = true;
                break;
            }
            // A stalled population rarely leaves its hill: keep what it
            // found and search again from a new random one.
            ++outcome.restartsRun;
            restart.candidate = strategy.noteCandidate(population().Elite());
            restart.restart = outcome.restartsRun;
            restart.bestFitness = restart.restart == 1 ? restart.candidate.fitness
                                                       : std::max(restart.bestFitness, restart.candidate.fitness);
            startPopulation(own->ga.populationSize_);
            bestSoFar = population().Elite().Fitness();
            generationsWithoutBetter = 0;
            observer.afterRestart(restart);
        }
        if (stopAsked()) {
            outcome.stopped = true;
            break;
        }
    }
    finishRun(outcome);
    return outcome;
}

void SearchEngine::finishRun(SearchOutcome &outcome)
{
    // Stopped before any population was evaluated: nothing to answer from.
    if (cutShort == CutShort::Start && outcome.restartsRun == 0)
        return;
    MatchingStrategy &strategy = matching();
    if (cutShort != CutShort::Start)
        strategy.noteCandidate(population().Elite());
    const SearchAnswer answer = strategy.finish();
    // A finish cut short answers from less than the run found.
    if (stopAsked()) {
        outcome.stopped = true;
        outcome.answerSettled = false;
    }
    if (!configured.answerIsElite()) {
        finished = answer;
        finishedInstances = strategy.instances();
    }
}

std::int64_t SearchEngine::evaluations() const
{
    return populationEvaluations + (strategy ? strategy->evaluations() : 0);
}

std::vector<SearchAnswer> SearchEngine::instances() const
{
    // The list outlives the answer it came with, so it counts only while a finished answer is
    // held.
    if (finished && !finishedInstances.empty())
        return finishedInstances;
    return {answer()};
}

SearchAnswer SearchEngine::answer() const
{
    if (finished)
        return *finished;
    const TGenoType &elite = population().Elite();
    return {PlacementOf(elite), elite.Fitness(), configured.measure, std::nullopt};
}
