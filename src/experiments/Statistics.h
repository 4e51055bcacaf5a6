// The statistics of a batch: rates with their Wilson score interval, and
// quartiles; then one summary per setting.
#pragma once

#include "RunRecord.h"

#include <optional>
#include <vector>

struct Interval {
    double low = 0.0;
    double high = 0.0;
};

// The Wilson score interval of `successes` in `trials` at 95 % (z = 1.959964);
// [0, 1] when there are no trials.
Interval wilsonInterval(int successes, int trials);

struct Quartiles {
    double lower = 0.0; // 25 %
    double median = 0.0;
    double upper = 0.0; // 75 %
};

// The p-quantile by linear interpolation between order statistics (the
// "type 7" definition of most statistics programs): h = (n - 1) p.
// `sorted` must be sorted and non-empty.
double quantile(const std::vector<double> &sorted, double p);
// Of any non-empty sample, in any order.
Quartiles quartiles(std::vector<double> values);

struct Rate {
    int count = 0;
    int runs = 0;
    double share() const { return runs > 0 ? static_cast<double>(count) / runs : 0.0; }
    Interval interval() const { return wilsonInterval(count, runs); }
};

struct SettingSummary {
    RunSetting setting;
    int runs = 0;
    Rate goal;
    std::optional<Rate> found; // when the runs had a known placement
    // When the runs judged presence: how many said present, and the median confidence.
    std::optional<Rate> present;
    double medianConfidence = 0.0;
    // See goalApplies.
    bool goalApplies = true;
    // Of the runs that reached the goal; none when no run did.
    std::optional<Quartiles> generationsToGoal;
    // Of the found runs whose costs were counted: what each had spent when
    // it found (RunRecord::foundCost); none when there is no such run.
    std::optional<Quartiles> evaluationsToFound;
    std::optional<Quartiles> cpuSecondsToFound;
    double medianCpuSeconds = 0.0;
};

// One summary per setting, in setting order; `records` sorted by runOrder.
std::vector<SettingSummary> summarize(const std::vector<RunRecord> &records);

// The records of each setting, in setting order.
std::vector<std::vector<const RunRecord *>> groupBySetting(const std::vector<RunRecord> &records);

// Whether the runs had a goal worth reporting. Runs that judge presence and
// of which none reached the goal had only a limit (the robust preset's goal
// of 1, which only a perfect match reaches): whether the template is there
// says more. Read from the records alone, so that a batch and the merge of
// its results say the same.
bool goalApplies(const std::vector<const RunRecord *> &runs);
