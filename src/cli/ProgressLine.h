// A one-line progress indicator on standard error, redrawn in place.
#pragma once

#include "RedrawnLine.h"

class ProgressLine {
public:
    // Draws nothing unless `enabled`. `generations` is the run's limit.
    ProgressLine(bool enabled, int generations);
    // Redraws at most ten times a second; the last generation always shows.
    void update(int generation, double bestFitness);
    // Erases the line, leaving the cursor at its start.
    void finish();

private:
    RedrawnLine redrawn;
    int generations;
};
