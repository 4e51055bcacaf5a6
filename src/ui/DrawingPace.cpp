#include "DrawingPace.h"

#include <algorithm>

namespace {

constexpr qint64 NanosecondsPerSecond = 1000000000;
// Nine parts searching to one part drawing.
constexpr qint64 SearchPerDrawing = 9;

} // namespace

void DrawingPace::start()
{
    clock.start();
    nextNs = NanosecondsPerSecond / MostPerSecond;
}

bool DrawingPace::due()
{
    const qint64 now = clock.nsecsElapsed();
    if (now < nextNs)
        return false;
    drawingStartNs = now;
    return true;
}

void DrawingPace::drawn()
{
    const qint64 now = clock.nsecsElapsed();
    const qint64 cost = now - drawingStartNs;
    nextNs = now + std::max(NanosecondsPerSecond / MostPerSecond, SearchPerDrawing * cost);
}
