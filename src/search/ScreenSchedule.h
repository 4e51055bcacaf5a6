// When the ring screen's spots join a robust run's candidates. The screen
// gives the same spots for every run on the same pictures, so it runs once
// and every run that uses its spots counts their cost, wherever it ran.
#pragma once

#include "CandidatePool.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

// The screen's spots as candidates, and what finding them cost.
struct Screened {
    std::vector<Candidate> candidates;
    std::int64_t evaluations = 0;
    // A stop ended the screen before its end: it serves the run it ends only.
    bool cutShort = false;
};

class ScreenSchedule {
public:
    enum class When {
        Never,
        // Before the first population.
        AtStart,
        // Once the populations have had `partWayPopulations`.
        PartWay,
    };
    ScreenSchedule(When when, long partWayPopulations) : when(when), partWayPopulations(partWayPopulations) {}

    // Before a new population, after `populations` of this run: the spots
    // that join the candidates now, and the cost this run counts. `screen`
    // finds them the first time they are due, and again in the next run
    // after a screen a stop cut short.
    Screened due(long populations, const std::function<Screened()> &screen);
    // The candidates a new run begins with: the screen's when it joins at the start.
    std::vector<Candidate> firstCandidates() const;
    // A new run: the part-way spots join it again when it gets there.
    void newRun() { joinedThisRun = false; }
    // A new count of evaluations: the screen's cost is counted again.
    void newCount() { counted = false; }

private:
    // The spots `screen` finds, kept for later runs unless cut short.
    Screened screenedNow(const std::function<Screened()> &screen);

    When when;
    long partWayPopulations;
    std::optional<Screened> found;
    bool counted = false;
    bool joinedThisRun = false;
};
