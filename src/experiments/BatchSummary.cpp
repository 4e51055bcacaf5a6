/*
 * Turns the summaries of a batch's settings into an aligned text table and into one JSON document.
 * Both walk the summaries in the order given and add up their runs, so that the total can be set
 * against the planned number. The table first decides on its columns from what at least one
 * setting has, then fills each row under the same conditions and in the same order, and pads the
 * cells once all of them are known. The JSON keeps a fixed set of keys and writes null for a
 * missing value.
 */
#include "BatchSummary.h"

#include <QJsonArray>

#include <algorithm>
#include <cstdio>

namespace {

// `pattern` must hold exactly one floating-point conversion, as snprintf cannot check it. Text
// beyond 63 characters is cut off and does not overrun the buffer.
std::string format(const char *pattern, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

// `share` is a fraction of one: 0.125 gives "12.5%".
std::string percent(double share)
{
    return format("%.1f%%", 100.0 * share);
}

// A count of 3 with a share of 0.75 begins "3 = 75.0%", and the ends of the interval follow in
// brackets.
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
    // Walking sweptOptions() gives the columns its order, whatever the order of `varying`, and
    // leaves out varying terms that are not swept options.
    for (const SweptOptionInfo &option : sweptOptions())
        if (std::find(varying.begin(), varying.end(), option.label) != varying.end())
            swept.push_back(option.label);
    return swept;
}

// The rate stays a fraction here, where the table writes it as a percentage.
QJsonObject rateJson(const Rate &rate)
{
    const Interval interval = rate.interval();
    return {{"count", rate.count}, {"runs", rate.runs}, {"rate", rate.share()}, {"wilson95_low", interval.low},
            {"wilson95_high", interval.high}};
}

// "median [Q1, Q3]", each as `pattern` writes it.
std::string quartilesText(const std::optional<Quartiles> &q, const char *pattern)
{
    if (!q)
        return "-";
    return format(pattern, q->median) + " [" + format(pattern, q->lower) + ", " + format(pattern, q->upper) + "]";
}

QJsonValue quartilesJson(const std::optional<Quartiles> &q)
{
    // A default QJsonValue is null, so the key stays in the object; an undefined value would
    // remove it.
    if (!q)
        return QJsonValue();
    return QJsonObject{{"q1", q->lower}, {"median", q->median}, {"q3", q->upper}};
}

} // namespace

// Cells are collected as text before anything is laid out, because a column's width depends on all
// its rows. A condition that adds a header cell has to be repeated at the same place for the rows:
// otherwise cells would slide under the wrong title, or a longer row would index past the end of
// `widths`.
std::string summaryTable(const std::vector<SettingSummary> &summaries, int planned)
{
    // any_of is false for an empty list, which is why the goal columns ask for emptiness
    // separately: a table without settings still shows them in its header.
    auto any = [&](auto has) { return std::any_of(summaries.begin(), summaries.end(), has); };
    // Columns only for what some setting has, so that other tables stay as they were.
    const bool withGoal = summaries.empty() || any([](const SettingSummary &s) { return s.goalApplies; });
    const bool withTruth = any([](const SettingSummary &s) { return s.found.has_value(); });
    const bool withPresence = any([](const SettingSummary &s) { return s.present.has_value(); });
    std::vector<std::string> header{"population", "cross", "mutation", "runs"};
    if (withGoal)
        header.push_back("goal reached [95% CI]");
    header.push_back("found [95% CI]");
    if (withGoal)
        header.push_back("generations to goal: median [Q1, Q3]");
    if (withTruth)
        header.push_back("evaluations to find: median [Q1, Q3]");
    if (withPresence)
        header.insert(header.end(), {"present [95% CI]", "median confidence"});
    // The timing columns last, where a comparison of two batches can leave them out.
    if (withTruth)
        header.push_back("CPU s to find: median");
    header.push_back("median CPU s");
    // After the population and the rates, which every table shows, the other options that vary.
    const std::vector<std::string_view> swept = sweptColumns(summaries);
    // Position 3 lies just after the mutation rate and before the runs. The rows insert their
    // swept values at the same place once their other cells are complete.
    header.insert(header.begin() + 3, swept.begin(), swept.end());
    std::vector<std::vector<std::string>> rows{header};
    int done = 0;
    for (const SettingSummary &s : summaries) {
        done += s.runs;
        std::vector<std::string> row{std::to_string(s.setting.populationSize), format("%g", s.setting.crossRate),
                                     format("%g", s.setting.mutationRate), std::to_string(s.runs)};
        if (withGoal)
            row.push_back(s.goalApplies ? rateText(s.goal) : "-");
        // This column is always there, so a setting without a known truth shows a dash.
        row.push_back(s.found ? rateText(*s.found) : "-");
        if (withGoal)
            row.push_back(s.goalApplies ? quartilesText(s.generationsToGoal, "%g") : "-");
        if (withTruth)
            row.push_back(quartilesText(s.evaluationsToFound, "%.0f"));
        if (withPresence)
            row.insert(row.end(), {s.present ? rateText(*s.present) : "-",
                                   s.present ? format("%.3f", s.medianConfidence) : "-"});
        if (withTruth)
            row.push_back(s.cpuSecondsToFound ? format("%.3f", s.cpuSecondsToFound->median) : "-");
        row.push_back(format("%.3f", s.medianCpuSeconds));
        // The offset grows with i to keep the options in header order: two options land at 3 and
        // 4, while inserting both at 3 would reverse them.
        for (std::size_t i = 0; i < swept.size(); ++i)
            row.insert(row.begin() + 3 + static_cast<std::ptrdiff_t>(i), termValue(s.setting, swept[i]));
        rows.push_back(row);
    }
    // The header is the first row, so front() exists even without summaries, and the titles count
    // towards the widths.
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
    // A batch stopped early shows here, for example as "runs: 7 of 10 planned".
    table += "runs: " + std::to_string(done) + " of " + std::to_string(planned) + " planned\n";
    return table;
}

QJsonObject summaryJson(const std::vector<SettingSummary> &summaries, int planned)
{
    QJsonArray settings;
    int done = 0;
    for (const SettingSummary &s : summaries) {
        done += s.runs;
        // The goal's rate is written even where the goal does not apply; goal_applies tells a
        // reader whether it means anything.
        QJsonObject entry{{"population", s.setting.populationSize},
                          {"cross_rate", s.setting.crossRate},
                          {"mutation_rate", s.setting.mutationRate},
                          {"runs", s.runs},
                          {"goal_reached", rateJson(s.goal)},
                          {"found", s.found ? QJsonValue(rateJson(*s.found)) : QJsonValue()},
                          {"goal_applies", s.goalApplies},
                          {"generations_to_goal", quartilesJson(s.generationsToGoal)},
                          {"evaluations_to_find", quartilesJson(s.evaluationsToFound)},
                          {"cpu_s_to_find", quartilesJson(s.cpuSecondsToFound)},
                          {"median_cpu_s", s.medianCpuSeconds}};
        // An option the setting does not give gets no key. A range becomes an array of its low and
        // high ends, a single value a plain number. The name is passed with its length, as a
        // string_view need not end in a null character.
        for (const SweptOptionInfo &option : sweptOptions())
            if (const std::optional<SweptValue> &value = s.setting.value(option.id))
                entry[QString::fromUtf8(option.column.data(), static_cast<qsizetype>(option.column.size()))] =
                    option.range ? QJsonValue(QJsonArray{value->low, value->high}) : QJsonValue(value->low);
        if (s.present) {
            entry["present"] = rateJson(*s.present);
            entry["median_confidence"] = s.medianConfidence;
        }
        settings.append(entry);
    }
    return {{"runs", done}, {"planned_runs", planned}, {"settings", settings}};
}
