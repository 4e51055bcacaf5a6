// The search of one run without a window: the population the window makes,
// driven generation by generation until the limit or the goal.
#pragma once

#include <functional>

class TPopulation;

struct SearchSettings {
    int populationSize = 50; // 1..MaxPopulationSize
    int generations = 300;   // at least 1
    double crossRate = 0.8;
    double mutationRate = 0.01;
};

struct SearchResult {
    int generationsRun = 0; // NextGeneration calls
    bool goalReached = false;
    bool stopped = false; // the observer asked to stop
};

class SearchRun {
public:
    // Called with generation 0 after the first evaluation and with each
    // generation after its NextGeneration; returning false ends the run.
    using Observer = std::function<bool(int generation, const TPopulation &population)>;

    explicit SearchRun(const SearchSettings &settings);
    // Frees the program-wide Population that run() made.
    ~SearchRun();
    SearchRun(const SearchRun &) = delete;
    SearchRun &operator=(const SearchRun &) = delete;

    // Makes Population (TGenoTypeMatch, gene length 32), evaluates it and
    // runs generations until `generations` have run or the elite reaches
    // StopFitness. Like the window's run it always runs at least one
    // generation, even when the first evaluation already reached the goal.
    // EvalFitness must hold the picture and template 0, and the random
    // source must be seeded.
    SearchResult run(const Observer &observer);

    // The population after run(); null before.
    const TPopulation *population() const;

private:
    SearchSettings settings;
};
