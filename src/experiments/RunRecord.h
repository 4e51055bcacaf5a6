// What one seeded run gave: its setting and seed, how it ended, the elite's
// placement and its errors against a known placement, the elite's fitness
// over the generations, and what it cost, in all and until it found.
#pragma once

#include "Placement.h"
#include "RunSetting.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

struct RunInputs;

// What a run has spent: fitness evaluations (SearchEngine::evaluations)
// and the CPU time of its thread, from the run's start.
struct RunCost {
    std::int64_t evaluations = 0;
    double cpuSeconds = 0.0;
};

// Whether the answer says the template is there, and how sure it is.
struct RunPresence {
    bool present = false;
    double confidence = 0.0;
};

struct RunRecord {
    RunSetting setting;
    std::uint32_t seed = 0;
    int generations = 0; // generations run
    bool goalReached = false;
    bool stalled = false;
    // Ended before its last restart, as its answer was sure (or every
    // instance asked for present).
    bool answerSettled = false;
    int restartsRun = 0; // after stalls
    double fitness = 0.0;
    Placement placement;
    // With a known placement only; with a truth of absent, only its `found`
    // counts: the run said absent.
    std::optional<PlacementError> error;
    bool truthAbsent = false;
    // After a search that judges presence (the correlation).
    std::optional<RunPresence> presence;
    // The first generation from which the elite stayed within the tolerance
    // to the end; none when the run did not end found.
    std::optional<int> foundGeneration;
    // What the run had spent when its answer first lay within the tolerance,
    // restarts included: the elite's placement after each generation (0
    // included) is the answer so far, the finished answer the last one. A
    // run found only by its finished answer (or, with a truth of absent, by
    // saying absent) spent its whole cost. None when the run did not end found.
    std::optional<RunCost> foundCost;
    // Every fitness evaluation the run made, its finishing included; none in
    // results files written before it was counted.
    std::optional<std::int64_t> evaluations;
    // (generation, elite fitness) at generation 0 and at every generation
    // that bettered the elite: the whole curve, since the elite never worsens.
    std::vector<std::pair<int, double>> bestFitnessSteps;
    double cpuSeconds = 0.0;
    double wallSeconds = 0.0;
    // The measure, preset and pictures it searched, shared by the runs of a
    // batch; none in results files written before they were kept.
    std::shared_ptr<const RunInputs> inputs;

    // The elite's fitness after `generation`; a run that ended keeps its last.
    double bestFitnessAt(int generation) const;
};

// Sorted by setting, then seed: the order of every results file and summary.
bool runOrder(const RunRecord &a, const RunRecord &b);
