#include "BatchSummary.h"

#include <QJsonArray>

#include <algorithm>
#include <cstdio>

namespace {

std::string format(const char *pattern, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

std::string percent(double share)
{
    return format("%.1f%%", 100.0 * share);
}

std::string rateText(const Rate &rate)
{
    const Interval interval = rate.interval();
    return std::to_string(rate.count) + " = " + percent(rate.share()) + " [" + percent(interval.low) + ", "
        + percent(interval.high) + "]";
}

// The options besides the population and the rates whose values differ between settings.
std::vector<std::string_view> sweptColumns(const std::vector<SettingSummary> &summaries)
{
    std::vector<RunSetting> settings;
    for (const SettingSummary &s : summaries)
        settings.push_back(s.setting);
    const std::vector<std::string_view> varying = varyingTerms(settings);
    std::vector<std::string_view> swept;
    for (const SweptOptionInfo &option : sweptOptions())
        if (std::find(varying.begin(), varying.end(), option.label) != varying.end())
            swept.push_back(option.label);
    return swept;
}

QJsonObject rateJson(const Rate &rate)
{
    const Interval interval = rate.interval();
    return {{"count", rate.count}, {"runs", rate.runs}, {"rate", rate.share()}, {"wilson95_low", interval.low},
            {"wilson95_high", interval.high}};
}

} // namespace

std::string summaryTable(const std::vector<SettingSummary> &summaries, int planned)
{
    // The presence columns only for runs that judged it, so that other tables stay as they were.
    const bool withPresence = std::any_of(summaries.begin(), summaries.end(),
                                          [](const SettingSummary &s) { return s.present.has_value(); });
    std::vector<std::vector<std::string>> rows{{"population", "cross", "mutation", "runs",
                                                "goal reached [95% CI]", "found [95% CI]",
                                                "generations to goal: median [Q1, Q3]", "median CPU s"}};
    if (withPresence)
        rows.front().insert(rows.front().end() - 1, {"present [95% CI]", "median confidence"});
    // After the population and the rates, which every table shows, the other options that vary.
    const std::vector<std::string_view> swept = sweptColumns(summaries);
    rows.front().insert(rows.front().begin() + 3, swept.begin(), swept.end());
    int done = 0;
    for (const SettingSummary &s : summaries) {
        done += s.runs;
        std::string generations = "-";
        if (s.generationsToGoal)
            generations = format("%g", s.generationsToGoal->median) + " [" + format("%g", s.generationsToGoal->lower)
                + ", " + format("%g", s.generationsToGoal->upper) + "]";
        rows.push_back({std::to_string(s.setting.populationSize), format("%g", s.setting.crossRate),
                        format("%g", s.setting.mutationRate), std::to_string(s.runs), rateText(s.goal),
                        s.found ? rateText(*s.found) : "-", generations, format("%.3f", s.medianCpuSeconds)});
        if (withPresence)
            rows.back().insert(rows.back().end() - 1,
                               {s.present ? rateText(*s.present) : "-",
                                s.present ? format("%.3f", s.medianConfidence) : "-"});
        for (std::size_t i = 0; i < swept.size(); ++i)
            rows.back().insert(rows.back().begin() + 3 + static_cast<std::ptrdiff_t>(i),
                               termValue(s.setting, swept[i]));
    }
    std::vector<std::size_t> widths(rows.front().size(), 0);
    for (const auto &row : rows)
        for (std::size_t c = 0; c < row.size(); ++c)
            widths[c] = std::max(widths[c], row[c].size());
    std::string table;
    for (const auto &row : rows) {
        std::string line;
        for (std::size_t c = 0; c < row.size(); ++c) {
            if (c > 0)
                line += "  ";
            // Numbers line up on the right, the way a column of figures is read.
            line += std::string(widths[c] - row[c].size(), ' ') + row[c];
        }
        table += line + '\n';
    }
    table += "runs: " + std::to_string(done) + " of " + std::to_string(planned) + " planned\n";
    return table;
}

QJsonObject summaryJson(const std::vector<SettingSummary> &summaries, int planned)
{
    QJsonArray settings;
    int done = 0;
    for (const SettingSummary &s : summaries) {
        done += s.runs;
        QJsonObject entry{{"population", s.setting.populationSize},
                          {"cross_rate", s.setting.crossRate},
                          {"mutation_rate", s.setting.mutationRate},
                          {"runs", s.runs},
                          {"goal_reached", rateJson(s.goal)},
                          {"found", s.found ? QJsonValue(rateJson(*s.found)) : QJsonValue()},
                          {"median_cpu_s", s.medianCpuSeconds}};
        for (const SweptOptionInfo &option : sweptOptions())
            if (const std::optional<double> &value = s.setting.value(option.id))
                entry[QString::fromUtf8(option.column.data(), static_cast<qsizetype>(option.column.size()))] = *value;
        if (s.present) {
            entry["present"] = rateJson(*s.present);
            entry["median_confidence"] = s.medianConfidence;
        }
        if (s.generationsToGoal)
            entry["generations_to_goal"] = QJsonObject{{"q1", s.generationsToGoal->lower},
                                                       {"median", s.generationsToGoal->median},
                                                       {"q3", s.generationsToGoal->upper}};
        else
            entry["generations_to_goal"] = QJsonValue();
        settings.append(entry);
    }
    return {{"runs", done}, {"planned_runs", planned}, {"settings", settings}};
}
