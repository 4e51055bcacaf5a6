#include "ProgressLine.h"

#include <cstdio>

#include <unistd.h>

namespace {

constexpr auto RedrawInterval = std::chrono::milliseconds(100);
constexpr int LineWidth = 60;

} // namespace

ProgressLine::ProgressLine(bool enabled, int generations)
    : enabled(enabled)
    , generations(generations)
{
}

void ProgressLine::update(int generation, double bestFitness)
{
    if (!enabled)
        return;
    const auto now = std::chrono::steady_clock::now();
    if (shown && generation < generations && now - lastDrawn < RedrawInterval)
        return;
    lastDrawn = now;
    shown = true;
    std::fprintf(stderr, "\rgeneration %d of %d, best fitness %.6f", generation, generations, bestFitness);
    std::fflush(stderr);
}

void ProgressLine::finish()
{
    if (!shown)
        return;
    std::fprintf(stderr, "\r%*s\r", LineWidth, "");
    std::fflush(stderr);
    shown = false;
}

bool ProgressLine::standardErrorIsTerminal()
{
    return isatty(STDERR_FILENO) == 1;
}
