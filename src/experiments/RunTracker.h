// Follows one run generation by generation: the elite's fitness curve and,
// with a known placement, when the elite came within the tolerance and what
// the run had spent by then.
#pragma once

#include "RunRecord.h"
#include "SearchConfiguration.h"

#include <functional>
#include <optional>

class SearchEngine;
class TEvalFitness;
class TPopulation;
struct SearchOutcome;

// What every run of a batch shares besides its setting and seed.
struct RunConditions {
    // What every run asks for besides what its setting gives: each run's
    // configuration is this with its setting, resolved (resolveSetting).
    SearchRequest request;
    // The true placement as shift, scale and signed angle (centre unused).
    std::optional<Placement> truth;
    // The template is known not to be in the picture: a run found that when
    // its answer says absent. Never with `truth`.
    bool truthAbsent = false;
    Tolerance tolerance;
};

class RunTracker {
public:
    // `evaluator` gives the template's size; it must outlive the tracker.
    RunTracker(const TEvalFitness &evaluator, const RunConditions &conditions);

    // After generation 0 (the first evaluation) and after each generation.
    // `spentSoFar` is asked only when the elite first comes within the
    // tolerance, so that a run pays for no clock it does not need.
    void observe(int generation, const TPopulation &population, const std::function<RunCost()> &spentSoFar);

    // The record of the run of `engine` that ended with `outcome` having
    // spent `spent` in all: its answer's placement and fitness, its
    // evaluations and CPU time, and what it had spent when it found.
    RunRecord finish(const RunSetting &setting, std::uint32_t seed, const SearchOutcome &outcome,
                     const SearchEngine &engine, const RunCost &spent) const;

    // The elite's placement and its error, as the summary gives them.
    Placement placement(const TPopulation &population) const;
    std::optional<PlacementError> error(const Placement &placement) const;

private:
    int templateWidth;
    int templateHeight;
    std::optional<Placement> truth; // with its centre
    bool truthAbsent;
    Tolerance tolerance;
    std::vector<std::pair<int, double>> steps;
    std::optional<int> foundSince;
    // When the elite first lay within the tolerance.
    std::optional<RunCost> firstFound;
};
