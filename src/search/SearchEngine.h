// One search as an object: its own generator, genetic settings, evaluator
// and population, stepped generation by generation and run by one loop that
// reports to an observer. Several engines can run at once on several
// threads; the window's engine works on the process-wide parts instead
// (DefaultGa, EvalFitness, Population).
#pragma once

#include "CorrelationPyramid.h"
#include "FinePlacementGenome.h"
#include "ImgHolder.h"
#include "PlacementGenome.h"
#include "RobustFitness.h"
#include "SearchSettings.h"
#include "SimpleGaCore.h"
#include "mt19937ar.h"

#include <QImage>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

// What a search works on, borrowed: the generator and settings, the
// evaluator with the pictures, and the variable that holds the population.
struct SearchParts {
    GaContext &ga;
    TEvalFitness &evaluator;
    std::unique_ptr<TPopulation> &population;
};

class SearchObserver {
public:
    virtual ~SearchObserver() = default;
    // Before each generation, with the settings it will run with; the window
    // puts in what its fields hold now.
    virtual void beforeGeneration(SearchSettings &) {}
    // After each generation (1, 2, ...), told whether it reached the goal.
    // Returning false ends the run at once.
    virtual bool afterGeneration(int generation, bool goalReached, const TPopulation &population) = 0;
};

struct SearchOutcome {
    int generationsRun = 0; // NextGeneration calls
    bool goalReached = false;
    bool stopped = false; // by the observer or by requestStop()
    bool stalled = false; // settings.stallGenerations without a better elite
};

class SearchEngine {
public:
    // A search with parts of its own, seeded with 0 until seed() is called.
    SearchEngine();
    // A search on borrowed parts, which must outlive it.
    explicit SearchEngine(SearchParts parts);
    ~SearchEngine();
    SearchEngine(const SearchEngine &) = delete;
    SearchEngine &operator=(const SearchEngine &) = delete;

    // Hands both pictures to the evaluator: the picture, and the template as
    // template 0. The population must be started anew afterwards.
    void setPictures(const QImage &picture, const QImage &templ);
    // The components the next start() builds the search from; by default the
    // exact search.
    void setComponents(const SearchComponents &components);
    const SearchComponents &components() const { return chosen; }
    // Reseeds the generator with the key {seed, 0, seed, 0}, as the clock
    // would at tick count `seed` on day 0.
    void seed(std::uint32_t seed);
    // seed(), and the gene length and population size the generator's
    // settings hold in a new engine. A population's first individual is made
    // with the gene length in force, so only then does the next start()
    // repeat the first run of a new engine with this seed, bit for bit.
    void reseedAsNew(std::uint32_t seed);
    // Frees the population, makes a new one of placement genotypes
    // (populationSize individuals; a size out of range keeps the previous
    // setting) and evaluates it. The exact components make TGenoTypeMatch
    // with gene length 32, others FinePlacementGenome.
    void start(int populationSize);
    // One generation: uniform crossover, elitism, both rates as given.
    void step(double crossRate, double mutationRate);
    // Whether the elite has reached `stopFitness`.
    bool goalReached(double stopFitness = StopFitness) const;

    // The best placement found: after a run, the best of its restarts (each
    // refined, with the refine component); otherwise the elite's. Scale and
    // angle as placed, the angle signed.
    ContinuousPlacement bestPlacement() const;
    // The fitness of bestPlacement(); a refined one's is (1 + correlation) / 2.
    double bestFitness() const;

    // Runs generations until settings.generations have run, the goal
    // (settings.stopFitness) is reached, settings.stallGenerations have gone
    // by without a better elite, the observer says stop or requestStop() is
    // called. The goal is tested after each generation only, so a run from a population at
    // the goal makes one generation. start() must have been called.
    SearchOutcome run(SearchSettings settings, SearchObserver &observer);
    // Ends the current run after its current generation; safe from any
    // thread and from a signal handler. A new run forgets an earlier request.
    void requestStop() { stopRequested = true; }

    // After start(); the population is replaced by each start().
    const TPopulation &population() const { return *parts.population; }
    TPopulation &population() { return *parts.population; }
    const TEvalFitness &evaluator() const { return parts.evaluator; }

private:
    struct OwnParts;

    // The space and score of the fine genotypes, from the chosen components.
    void prepareFineSearch();
    // start() without forgetting the best kept so far.
    void startPopulation(int populationSize);
    // One generation, keeping what the run has noted.
    void advance(double crossRate, double mutationRate);
    // The level the genotypes are scored on: the pyramid's coarsest, else 0.
    int searchLevel() const;
    // Whether the elite, which reached the goal on the search level, still
    // does when refined down to full resolution.
    bool goalHoldsAtFullResolution(double stopFitness);
    // Notes the elite's placement (refined on the search level, with the
    // refine component) as the result of a restart.
    void noteRestart();
    // Keeps the best restart (keepBestDown with the pyramid), refined
    // against a matched blur when chosen.
    void keepBest();
    // Keeps the best at full resolution of the best distinct restarts on
    // the pyramid's `level`, each refined down to it.
    void keepBestDown(int level);

    struct Candidate {
        ContinuousPlacement placement;
        double fitness = 0.0;
    };
    // Restarts that put the template in about the same place count once.
    bool sameSpot(const ContinuousPlacement &a, const ContinuousPlacement &b) const;

    std::unique_ptr<OwnParts> own;
    SearchParts parts;
    SearchComponents chosen;
    QImage picture;
    QImage templ;
    // The correlation on each level; one level without the pyramid.
    std::unique_ptr<CorrelationPyramid> correlations;
    std::unique_ptr<FinePlacementSpace> space;
    // The results of the current run's restarts so far.
    std::vector<Candidate> restartResults;
    // With the pyramid: the elite that reached the goal, refined to full resolution.
    std::optional<Candidate> goalAtFullResolution;
    // The best of a run's restarts, set when a run ends; a step or a start forgets it.
    std::optional<Candidate> kept;
    std::atomic<bool> stopRequested = false;
};
