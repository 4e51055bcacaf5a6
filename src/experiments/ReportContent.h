// What a batch report shows, read from its records once: the settings
// drawn, the runs whose costs were counted, what applies (a truth, a goal,
// the elite's fitness) and the range of each axis.
#pragma once

#include "ReportPanel.h"
#include "RunRecord.h"

#include <algorithm>
#include <cstddef>
#include <vector>

using RunGroup = std::vector<const RunRecord *>;

// A report draws at most this many settings, in the results' order: its
// height, its size and the time it takes stay bounded however many a file holds.
inline constexpr std::size_t MostSettingsDrawn = 48;

struct CostRange {
    double least = 0.0;
    double most = 0.0;

    // Costs of 0 (a clock too coarse to see a run) stay off a logarithmic axis.
    void add(double cost)
    {
        if (cost <= 0.0)
            return;
        least = least > 0.0 ? std::min(least, cost) : cost;
        most = std::max(most, cost);
    }
    Panel panel(const QRectF &area) const
    {
        return least > 0.0 ? Panel::logarithmic(area, least, most, 0.0, 1.0)
                           : Panel::logarithmic(area, 1.0, 10.0, 0.0, 1.0);
    }
};

// What a report shows, read from its records.
struct ReportContent {
    std::vector<RunGroup> groups;
    std::size_t settings = 0; // the groups, those left out included
    // Per group, its runs whose costs were counted: results files written
    // before that hold none, and their runs cannot be placed on a cost axis.
    std::vector<RunGroup> counted;
    int uncounted = 0;
    bool withTruth = false;
    // Some group had a goal worth showing (goalApplies).
    bool withGoal = false;
    // No run judged presence: the elite's fitness over the generations is
    // the answer's. A correlation search scores its elites on the shrunk
    // picture, across restarts, and finishes the answer after the last one;
    // its curve would say little.
    bool withFitness = true;
    // The least and the most of the costs on each axis.
    CostRange evaluations;
    CostRange cpuSeconds;
    int lastGeneration = 1;
    double lowestFitness = 1.0;

    // Neither found nor at the goal applies: the panels show when the runs ended.
    bool endedOnly() const { return !withTruth && !withGoal; }
    bool anyCounted() const
    {
        return std::any_of(counted.begin(), counted.end(), [](const RunGroup &runs) { return !runs.empty(); });
    }
};

ReportContent contentOf(const std::vector<RunRecord> &records);
