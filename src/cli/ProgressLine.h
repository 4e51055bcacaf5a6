// A one-line progress indicator on standard error, redrawn in place.
#pragma once

#include <chrono>

class ProgressLine {
public:
    // Draws nothing unless `enabled`. `generations` is the run's limit.
    ProgressLine(bool enabled, int generations);
    // Redraws at most ten times a second; the last generation always shows.
    void update(int generation, double bestFitness);
    // Erases the line, leaving the cursor at its start.
    void finish();

    // Whether standard error is a terminal, the only place a line redrawn
    // with carriage returns is readable.
    static bool standardErrorIsTerminal();

private:
    bool enabled;
    int generations;
    bool shown = false;
    std::chrono::steady_clock::time_point lastDrawn;
};
