#include "ProgressLine.h"

#include <cstdio>

namespace {

constexpr int LineWidth = 60;

} // namespace

ProgressLine::ProgressLine(bool enabled, int generations)
    : redrawn(enabled, LineWidth)
    , generations(generations)
{
}

void ProgressLine::update(int generation, double bestFitness)
{
    if (!redrawn.due(generation >= generations))
        return;
    char text[LineWidth + 40];
    std::snprintf(text, sizeof text, "generation %d of %d, best fitness %.6f", generation, generations, bestFitness);
    redrawn.draw(text);
}

void ProgressLine::finish()
{
    redrawn.finish();
}
