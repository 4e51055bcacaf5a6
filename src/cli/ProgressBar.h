// The progress of a batch on standard error: a bar, the runs done of the
// total, the time so far and an estimate of the time left.
#pragma once

#include "RedrawnLine.h"

#include <chrono>
#include <string>

class ProgressBar {
public:
    // Draws nothing unless `enabled`; counts `unit` ("runs", "pictures").
    explicit ProgressBar(bool enabled, const char *unit = "runs");
    // Redraws at most ten times a second; the last run always shows.
    void update(int done, int total);
    // Erases the bar, leaving the cursor at its start.
    void finish();

    // The line for `done` of `total` after `elapsedSeconds`, without "\r".
    static std::string line(int done, int total, double elapsedSeconds, const char *unit = "runs");

private:
    RedrawnLine redrawn;
    std::chrono::steady_clock::time_point started;
    const char *unit;
};
