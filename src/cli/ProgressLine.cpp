/*
 * Shows one run as a single redrawn line, in a mode fixed at construction by whether restarts is
 * above 0. Without restarts, update() formats the generation it is given. With them, restarted()
 * stores the latest restart in restartProgress, and update() only redraws from that stored state
 * with a fresh elapsed time. Both paths ask redrawn.due() before formatting anything.
 */
#include "ProgressLine.h"

#include "SearchEngine.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr int GenerationLineWidth = 60;
constexpr int RestartLineWidth = 79;

} // namespace

ProgressLine::ProgressLine(bool enabled, int generations, int restarts)
    : redrawn(enabled, restarts > 0 ? RestartLineWidth : GenerationLineWidth)
    , generations(generations)
    , countsRestarts(restarts > 0)
    , started(std::chrono::steady_clock::now())
{
    restartProgress.restarts = restarts;
}

std::string ProgressLine::generationLine(int generation, int generations, double bestFitness)
{
    char text[GenerationLineWidth + 40];
    std::snprintf(text, sizeof text, "generation %d of %d, best fitness %.6f", generation, generations, bestFitness);
    return text;
}

std::string ProgressLine::restartLine(const RestartProgress &progress, double elapsedSeconds)
{
    std::string text = "restart " + std::to_string(progress.restart) + " of " + std::to_string(progress.restarts) + ", ";
    // Returns before the division below, which needs at least one restart.
    if (progress.restart == 0)
        return text + "no candidate yet, " + durationText(elapsedSeconds) + " elapsed, time left unknown";
    char best[48];
    std::snprintf(best, sizeof best, "best full-res %.6f, ", progress.bestFitness);
    // Every population ran until it stalled: the ended ones' mean pace is the guide to the rest.
    const double perPopulation = progress.secondsAtRestart / progress.restart;
    // After r restarts r populations have ended, and restarts + 1 run in all. With 2 of 4 restarts
    // made at 60 s, each took 30 s, so 150 s in total and 80 s left at 70 s elapsed. The maximum
    // with 0 hides an estimate already overrun.
    const double left = std::max(0.0, perPopulation * (progress.restarts + 1) - elapsedSeconds);
    return text + best + durationText(elapsedSeconds) + " elapsed, about " + durationText(left) + " left";
}

void ProgressLine::update(int generation, double bestFitness)
{
    if (countsRestarts) {
        drawRestarts(false);
        return;
    }
    if (!redrawn.due(generation >= generations))
        return;
    redrawn.draw(generationLine(generation, generations, bestFitness));
}

void ProgressLine::restarted(const RestartNote &note)
{
    restartProgress.restart = note.restart;
    restartProgress.bestFitness = note.bestFitness;
    restartProgress.secondsAtRestart =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // The final restart is drawn even if the last redraw was a moment ago.
    drawRestarts(note.restart >= restartProgress.restarts);
}

void ProgressLine::drawRestarts(bool last)
{
    if (!redrawn.due(last))
        return;
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::string text = restartLine(restartProgress, elapsed);
    // Padded, so that a shorter line covers a longer one drawn before.
    if (text.size() < RestartLineWidth)
        text.resize(RestartLineWidth, ' ');
    redrawn.draw(text);
}

void ProgressLine::finish()
{
    redrawn.finish();
}
