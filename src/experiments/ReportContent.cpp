#include "ReportContent.h"

#include "Statistics.h"

ReportContent contentOf(const std::vector<RunRecord> &records)
{
    ReportContent content;
    content.groups = groupBySetting(records);
    content.settings = content.groups.size();
    content.groups.resize(std::min(content.groups.size(), MostSettingsDrawn));
    for (const RunGroup &group : content.groups) {
        content.withGoal = content.withGoal || goalApplies(group);
        RunGroup &counted = content.counted.emplace_back();
        for (const RunRecord *record : group) {
            if (record->evaluations) {
                counted.push_back(record);
                content.evaluations.add(static_cast<double>(*record->evaluations));
                content.cpuSeconds.add(record->cpuSeconds);
                if (record->foundCost) {
                    content.evaluations.add(static_cast<double>(record->foundCost->evaluations));
                    content.cpuSeconds.add(record->foundCost->cpuSeconds);
                }
            } else {
                ++content.uncounted;
            }
        }
    }
    for (const RunRecord &record : records) {
        content.lastGeneration = std::max(content.lastGeneration, record.generations);
        if (!record.bestFitnessSteps.empty())
            content.lowestFitness = std::min(content.lowestFitness, record.bestFitnessSteps.front().second);
        content.withTruth = content.withTruth || record.error.has_value();
        content.withFitness = content.withFitness && !record.presence.has_value();
    }
    return content;
}
