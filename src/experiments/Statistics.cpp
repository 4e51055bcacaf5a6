/*
 * Reduces a batch of run records to one summary per setting. summarize takes the groups from
 * groupBySetting, collects each group's samples in one pass over its runs, and then turns the
 * samples into rates and quartiles. Optional results stay empty when no run in the group supplied
 * a value, which also keeps empty samples away from quantile.
 */
#include "Statistics.h"

#include <algorithm>
#include <cmath>

namespace {

// The 97.5 % point of the standard normal distribution.
constexpr double Z95 = 1.959963984540054;

} // namespace

// Unlike p plus or minus an error, this interval keeps a width at the extremes: 0 of 10 gives
// about [0, 0.28], and 8 of 10 about [0.49, 0.94], pulled towards one half.
Interval wilsonInterval(int successes, int trials)
{
    if (trials <= 0)
        return {0.0, 1.0};
    const double n = trials;
    const double p = successes / n;
    const double z2 = Z95 * Z95;
    const double centre = (p + z2 / (2.0 * n)) / (1.0 + z2 / n);
    const double halfWidth = Z95 / (1.0 + z2 / n) * std::sqrt(p * (1.0 - p) / n + z2 / (4.0 * n * n));
    // At 0 or n successes one bound is exactly 0 or 1 in theory; the clamps stop rounding from
    // carrying it outside.
    return {std::max(0.0, centre - halfWidth), std::min(1.0, centre + halfWidth)};
}

double quantile(const std::vector<double> &sorted, double p)
{
    // For 1, 2, 3, 10 and p = 0.25, h is 0.75, so the result lies three quarters of the way from
    // the first value to the second: 1.75.
    const double h = (static_cast<double>(sorted.size()) - 1.0) * p;
    const auto below = static_cast<std::size_t>(std::floor(h));
    // Keeps the upper neighbour inside the vector for p = 1 or a single value, where the
    // interpolation then adds nothing.
    const std::size_t above = std::min(below + 1, sorted.size() - 1);
    return sorted[below] + (h - static_cast<double>(below)) * (sorted[above] - sorted[below]);
}

Quartiles quartiles(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return {quantile(values, 0.25), quantile(values, 0.5), quantile(values, 0.75)};
}

std::vector<std::vector<const RunRecord *>> groupBySetting(const std::vector<RunRecord> &records)
{
    std::vector<std::vector<const RunRecord *>> groups;
    for (const RunRecord &record : records) {
        // Compares with the last group alone, so equal settings must be adjacent; unsorted records
        // would split one setting into several groups. A new group gets its first record at once,
        // which makes front() valid here and in summarize. The groups point into records, which
        // must outlive them.
        if (groups.empty() || groups.back().front()->setting != record.setting)
            groups.emplace_back();
        groups.back().push_back(&record);
    }
    return groups;
}

bool goalApplies(const std::vector<const RunRecord *> &runs)
{
    const auto judgesPresence = [](const RunRecord *record) { return record->presence.has_value(); };
    const auto reachedGoal = [](const RunRecord *record) { return record->goalReached; };
    // One run that reached the goal is enough to make it apply, even where runs judge presence.
    return std::none_of(runs.begin(), runs.end(), judgesPresence)
        || std::any_of(runs.begin(), runs.end(), reachedGoal);
}

std::vector<SettingSummary> summarize(const std::vector<RunRecord> &records)
{
    std::vector<SettingSummary> summaries;
    for (const auto &group : groupBySetting(records)) {
        SettingSummary summary;
        summary.setting = group.front()->setting;
        summary.runs = static_cast<int>(group.size());
        summary.goal.runs = summary.runs;
        std::vector<double> toGoal;
        std::vector<double> cpu;
        std::vector<double> confidences;
        std::vector<double> evaluationsToFound;
        std::vector<double> cpuToFound;
        for (const RunRecord *record : group) {
            if (record->foundCost) {
                evaluationsToFound.push_back(static_cast<double>(record->foundCost->evaluations));
                cpuToFound.push_back(record->foundCost->cpuSeconds);
            }
            if (record->presence) {
                // The rate starts at the first run that judged presence, and its denominator
                // counts just those runs, so it can be smaller than summary.runs.
                if (!summary.present)
                    summary.present = Rate{};
                ++summary.present->runs;
                summary.present->count += record->presence->present ? 1 : 0;
                confidences.push_back(record->presence->confidence);
            }
            if (record->goalReached) {
                ++summary.goal.count;
                toGoal.push_back(record->generations);
            }
            if (record->error) {
                if (!summary.found)
                    summary.found = Rate{};
                ++summary.found->runs;
                summary.found->count += record->error->found ? 1 : 0;
            }
            cpu.push_back(record->cpuSeconds);
        }
        summary.goalApplies = goalApplies(group);
        if (!toGoal.empty())
            summary.generationsToGoal = quartiles(toGoal);
        if (!evaluationsToFound.empty()) {
            summary.evaluationsToFound = quartiles(evaluationsToFound);
            summary.cpuSecondsToFound = quartiles(cpuToFound);
        }
        // Every run adds a CPU time and no group is empty, so this sample needs no check.
        summary.medianCpuSeconds = quartiles(cpu).median;
        if (!confidences.empty())
            summary.medianConfidence = quartiles(confidences).median;
        summaries.push_back(summary);
    }
    return summaries;
}
