// When a search's long step (the finish of a Robust Mode run, or one
// generation of a large template, can take minutes or seconds) serves the
// window's events, so that Stop, a repaint or a close is seen within a
// fraction of a second.
#pragma once

#include <QElapsedTimer>

class BusyServing {
public:
    BusyServing() { served(); }

    // The events were served just now.
    void served();
    // Serves them once this thread has spent IntervalMs of CPU since they
    // last were; asked many times a second.
    void serveIfDue();

    // Shorter generations are served after each as before, so a stop still
    // lands between them, however loaded the machine.
    static constexpr qint64 IntervalMs = 50;

private:
    // The wall clock, far cheaper to read, rules out the checks before.
    QElapsedTimer sinceServed;
    double cpuServed = 0.0;
};
