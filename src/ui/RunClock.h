// A run's times and its rate of evaluations, kept apart from what shows them.
#pragma once

#include <QElapsedTimer>

#include <cstdint>

struct WindowRuns;

class RunClock {
public:
    // A run begins; `evaluations` is the search's count at its start.
    void start(std::int64_t evaluations);
    // After a generation, with the search's count so far.
    void sample(std::int64_t evaluations);
    // The run ended: its CPU time (this thread's, as the command line counts
    // it) and its wall time are added to `runs`.
    void stop(WindowRuns &runs) const;
    // Over the last run's wall time so far; below 0 before any run.
    double evaluationsPerSecond() const { return rate; }

private:
    QElapsedTimer wall;
    double cpuAtStart = 0.0;
    std::int64_t evaluationsAtStart = 0;
    double rate = -1.0;
};
