// The window's status bar: the seed, the generation, how the last run that
// restarts spent its restarts, the rate of evaluations and the answer.
#pragma once

#include "SeedText.h"

#include <QString>

class QLabel;
class QStatusBar;
class TForm1;
struct Presence;
struct WindowRuns;

// "present, confidence 0.97": how the window words a judged placement.
QString presenceLabel(const Presence &presence);

class WindowStatus {
public:
    // The labels are made in `bar`, left to right.
    explicit WindowStatus(QStatusBar *bar);

    // Shows the form's search as it stands; `rate` below 0 is none yet.
    // `restartsSoFar` are the restarts the run going on has made.
    void show(const TForm1 &form, const WindowRuns &runs, ClockSeed seed, double rate, int restartsSoFar);

    QLabel *seed;
    QLabel *generation;
    // In a search that restarts: during a run how many it has made of the
    // most it makes, after it how many it spent and why it ended.
    QLabel *restarts;
    QLabel *rate;
    QLabel *placement;
};
