// A one-line progress indicator of one run on standard error, redrawn in
// place: the generation of the limit, or, for a search that restarts its
// stalled populations, the restarts made of how many, the best candidate so
// far at full resolution and the time. Such a run's generation limit is only
// a bound, and its elite falls with each new population.
#pragma once

#include "RedrawnLine.h"

#include <chrono>
#include <string>

struct RestartNote;

// Where a run that restarts stands.
struct RestartProgress {
    int restart = 0;  // restarts made so far
    int restarts = 0; // the most the run makes
    // With restart > 0: the best full-resolution fitness of the candidates so far.
    double bestFitness = 0.0;
    // With restart > 0: the seconds from the start to the last restart.
    double secondsAtRestart = 0.0;
};

class ProgressLine {
public:
    // Draws nothing unless `enabled`. `generations` is the run's limit;
    // `restarts` above 0 shows the restarts instead of the generations.
    ProgressLine(bool enabled, int generations, int restarts = 0);
    // Redraws at most ten times a second; the last generation always shows.
    void update(int generation, double bestFitness);
    // After each restart (SearchObserver::afterRestart).
    void restarted(const RestartNote &note);
    // Erases the line, leaving the cursor at its start.
    void finish();

    // The line of the exact search, without "\r".
    static std::string generationLine(int generation, int generations, double bestFitness);
    // The line of a run that restarts, `elapsedSeconds` after its start. The
    // time left is guessed from the populations ended so far at their mean
    // pace; the run may end sooner, and finishing the answer takes a little more.
    static std::string restartLine(const RestartProgress &progress, double elapsedSeconds);

private:
    void drawRestarts(bool last);

    RedrawnLine redrawn;
    int generations;
    bool countsRestarts;
    RestartProgress restartProgress;
    std::chrono::steady_clock::time_point started;
};
