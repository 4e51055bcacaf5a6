// How often a long run is drawn: at most MostPerSecond times a second, and
// seldom enough that drawing takes at most a tenth of the run however slow
// it is (a large picture in a large view), so that the search is not kept
// waiting on paints. What is drawn never changes what the search does.
#pragma once

#include <QElapsedTimer>

class DrawingPace {
public:
    static constexpr int MostPerSecond = 30;

    // The run begins, shown as it starts: the first drawing is due a
    // thirtieth of a second later.
    void start();
    // Whether to draw now.
    bool due();
    // The drawing begun when due() said so has ended.
    void drawn();

private:
    QElapsedTimer clock;
    qint64 drawingStartNs = 0;
    qint64 nextNs = 0;
};
