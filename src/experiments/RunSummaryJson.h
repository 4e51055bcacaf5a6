// One run's summary as a JSON object: what `gamatch-cli --json` prints and
// the window's File → Export Result writes, made in this one place so that
// the two cannot drift apart.
#pragma once

#include "RunRecord.h"
#include "SearchSettings.h"

#include <QJsonObject>

// seed, population, generations, max_generations, cross_rate,
// mutation_rate, stop_fitness, goal_reached, stalled, interrupted, fitness,
// x, y, centre_x, centre_y, scale, angle, cpu_s, wall_s; with a known
// placement also found, centre_error_px, scale_error and angle_error.
// `settings` gives the most generations and the goal.
QJsonObject runSummaryJson(const RunRecord &record, const SearchSettings &settings, bool interrupted);
