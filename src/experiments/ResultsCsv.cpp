#include "ResultsCsv.h"

#include <QByteArray>
#include <QList>

#include <algorithm>
#include <charconv>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>

const char *const ResultsHeader =
    "population,cross_rate,mutation_rate,seed,generations,goal_reached,stalled,fitness,x,y,centre_x,centre_y,"
    "scale,angle,centre_error_px,scale_error,angle_error,found,found_generation,found_evaluations,evaluations,"
    "best_fitness_steps,found_cpu_s,cpu_s,wall_s";
const char *const ResultsHeaderWithPresence =
    "population,cross_rate,mutation_rate,seed,generations,goal_reached,stalled,fitness,x,y,centre_x,centre_y,"
    "scale,angle,centre_error_px,scale_error,angle_error,found,found_generation,found_evaluations,evaluations,"
    "best_fitness_steps,present,confidence,found_cpu_s,cpu_s,wall_s";

const char *resultsHeader(bool withPresence)
{
    return withPresence ? ResultsHeaderWithPresence : ResultsHeader;
}

namespace {

// The headers of files written before the search counted its evaluations:
// without found_evaluations, evaluations and found_cpu_s.
const char *const ResultsHeaderWithoutCosts =
    "population,cross_rate,mutation_rate,seed,generations,goal_reached,stalled,fitness,x,y,centre_x,centre_y,"
    "scale,angle,centre_error_px,scale_error,angle_error,found,found_generation,best_fitness_steps,cpu_s,wall_s";
const char *const ResultsHeaderWithPresenceWithoutCosts =
    "population,cross_rate,mutation_rate,seed,generations,goal_reached,stalled,fitness,x,y,centre_x,centre_y,"
    "scale,angle,centre_error_px,scale_error,angle_error,found,found_generation,best_fitness_steps,present,"
    "confidence,cpu_s,wall_s";

// The columns a file holds, as its header says.
struct ResultsLayout {
    bool presence = false;
    bool costs = true;
};
// The columns after found_generation, in a file with the costs; without
// them best_fitness_steps comes there.
constexpr std::size_t FoundEvaluationsColumn = 19;
constexpr std::size_t EvaluationsColumn = 20;

// The shortest text that reads back as exactly `value`.
std::string real(double value)
{
    char text[40];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

// Whole text as a finite real, as strtod reads "%.17g" back exactly.
bool readReal(const std::string &text, double &value)
{
    if (text.empty())
        return false;
    char *end = nullptr;
    errno = 0;
    value = std::strtod(text.c_str(), &end);
    return end == text.c_str() + text.size() && errno == 0 && std::isfinite(value);
}

bool readWhole(const std::string &text, long long minimum, long long maximum, long long &value)
{
    if (text.empty())
        return false;
    char *end = nullptr;
    errno = 0;
    value = std::strtoll(text.c_str(), &end, 10);
    return end == text.c_str() + text.size() && errno == 0 && value >= minimum && value <= maximum;
}

bool readFlag(const std::string &text, bool &value)
{
    if (text != "0" && text != "1")
        return false;
    value = text == "1";
    return true;
}

std::vector<std::string> split(const std::string &line, char separator)
{
    std::vector<std::string> fields;
    for (const QByteArray &field : QByteArray::fromStdString(line).split(separator))
        fields.push_back(field.toStdString());
    return fields;
}

// "generation:fitness" pairs joined by ';', generations rising.
bool readSteps(const std::string &text, std::vector<std::pair<int, double>> &steps)
{
    for (const std::string &step : split(text, ';')) {
        const std::size_t colon = step.find(':');
        long long generation = 0;
        double fitness = 0.0;
        if (colon == std::string::npos || !readWhole(step.substr(0, colon), 0, 2147483647, generation)
            || !readReal(step.substr(colon + 1), fitness))
            return false;
        if (!steps.empty() && generation <= steps.back().first)
            return false;
        steps.emplace_back(static_cast<int>(generation), fitness);
    }
    return true;
}

std::string readLine(const std::vector<std::string> &fields, const ResultsLayout &layout, RunRecord &record)
{
    const std::size_t stepsColumn = layout.costs ? EvaluationsColumn + 1 : FoundEvaluationsColumn;
    const std::size_t timingColumns = layout.costs ? ResultsTimingColumns : 2;
    const std::size_t columns = stepsColumn + 1 + (layout.presence ? PresenceColumns : 0) + timingColumns;
    if (fields.size() != columns)
        return "expected " + std::to_string(columns) + " fields, found " + std::to_string(fields.size());
    long long whole = 0;
    if (!readWhole(fields[0], 1, 200, whole))
        return "bad population";
    record.setting.populationSize = static_cast<int>(whole);
    if (!readReal(fields[1], record.setting.crossRate) || !readReal(fields[2], record.setting.mutationRate))
        return "bad rate";
    if (!readWhole(fields[3], 0, 4294967295LL, whole))
        return "bad seed";
    record.seed = static_cast<std::uint32_t>(whole);
    if (!readWhole(fields[4], 0, 2147483647, whole))
        return "bad generations";
    record.generations = static_cast<int>(whole);
    if (!readFlag(fields[5], record.goalReached) || !readFlag(fields[6], record.stalled))
        return "bad goal_reached or stalled";
    Placement &p = record.placement;
    if (!readReal(fields[7], record.fitness) || !readReal(fields[8], p.x) || !readReal(fields[9], p.y)
        || !readReal(fields[10], p.centreX) || !readReal(fields[11], p.centreY) || !readReal(fields[12], p.scale)
        || !readReal(fields[13], p.angle))
        return "bad fitness or placement";
    const bool withTruth = !fields[17].empty();
    const bool noErrors = fields[14].empty() && fields[15].empty() && fields[16].empty();
    if (withTruth && noErrors) {
        // A truth of absent: only whether the run said so.
        PlacementError error;
        if (!readFlag(fields[17], error.found) || !fields[18].empty())
            return "bad found";
        record.error = error;
        record.truthAbsent = true;
    } else if (withTruth) {
        PlacementError error;
        if (!readReal(fields[14], error.centrePixels) || !readReal(fields[15], error.scale)
            || !readReal(fields[16], error.angleDegrees) || !readFlag(fields[17], error.found))
            return "bad errors or found";
        record.error = error;
        if (!fields[18].empty()) {
            if (!readWhole(fields[18], 0, 2147483647, whole))
                return "bad found_generation";
            record.foundGeneration = static_cast<int>(whole);
        }
    } else if (!noErrors || !fields[18].empty()) {
        return "errors without found";
    }
    if (!readSteps(fields[stepsColumn], record.bestFitnessSteps))
        return "bad best_fitness_steps";
    std::size_t timing = stepsColumn + 1;
    if (layout.presence) {
        const std::string &present = fields[timing];
        const std::string &confidence = fields[timing + 1];
        if (!present.empty() || !confidence.empty()) {
            RunPresence presence;
            if (!readFlag(present, presence.present) || !readReal(confidence, presence.confidence)
                || presence.confidence < 0.0 || presence.confidence > 1.0)
                return "bad present or confidence";
            record.presence = presence;
        }
        timing += PresenceColumns;
    }
    if (layout.costs) {
        if (!fields[EvaluationsColumn].empty()) {
            if (!readWhole(fields[EvaluationsColumn], 0, INT64_MAX, whole))
                return "bad evaluations";
            record.evaluations = whole;
        }
        const std::string &foundEvaluations = fields[FoundEvaluationsColumn];
        const std::string &foundCpu = fields[timing];
        if (!foundEvaluations.empty() || !foundCpu.empty()) {
            RunCost cost;
            if (!record.error || !record.error->found)
                return "found_evaluations or found_cpu_s without found";
            if (!readWhole(foundEvaluations, 0, INT64_MAX, whole) || !readReal(foundCpu, cost.cpuSeconds))
                return "bad found_evaluations or found_cpu_s";
            cost.evaluations = whole;
            record.foundCost = cost;
        }
        ++timing;
    }
    if (!readReal(fields[timing], record.cpuSeconds) || !readReal(fields[timing + 1], record.wallSeconds))
        return "bad cpu_s or wall_s";
    return {};
}

} // namespace

std::string resultsLine(const RunRecord &record, bool withPresence)
{
    const Placement &p = record.placement;
    std::string line = std::to_string(record.setting.populationSize) + ',' + real(record.setting.crossRate) + ','
        + real(record.setting.mutationRate) + ',' + std::to_string(record.seed) + ','
        + std::to_string(record.generations) + ',' + (record.goalReached ? "1" : "0") + ','
        + (record.stalled ? "1" : "0") + ',' + real(record.fitness) + ',' + real(p.x) + ',' + real(p.y) + ','
        + real(p.centreX) + ',' + real(p.centreY) + ',' + real(p.scale) + ',' + real(p.angle) + ',';
    if (record.error && record.truthAbsent) {
        line += std::string(",,,") + (record.error->found ? "1" : "0") + ',';
    } else if (record.error) {
        line += real(record.error->centrePixels) + ',' + real(record.error->scale) + ','
            + real(record.error->angleDegrees) + ',' + (record.error->found ? "1" : "0") + ',';
        if (record.foundGeneration)
            line += std::to_string(*record.foundGeneration);
    } else {
        line += ",,,,";
    }
    line += ',';
    if (record.foundCost)
        line += std::to_string(record.foundCost->evaluations);
    line += ',';
    if (record.evaluations)
        line += std::to_string(*record.evaluations);
    line += ',';
    for (std::size_t i = 0; i < record.bestFitnessSteps.size(); ++i) {
        if (i > 0)
            line += ';';
        line += std::to_string(record.bestFitnessSteps[i].first) + ':' + real(record.bestFitnessSteps[i].second);
    }
    if (withPresence) {
        line += ',';
        if (record.presence)
            line += std::string(record.presence->present ? "1" : "0") + ',' + real(record.presence->confidence);
        else
            line += ',';
    }
    line += ',';
    if (record.foundCost)
        line += real(record.foundCost->cpuSeconds);
    line += ',' + real(record.cpuSeconds) + ',' + real(record.wallSeconds);
    return line;
}

std::string resultsLine(const RunRecord &record)
{
    return resultsLine(record, record.presence.has_value());
}

bool ResultsParser::addLine(std::string_view line)
{
    if (!problem.empty())
        return false;
    ++lineCount;
    if (lineCount == 1) {
        withPresence = line == ResultsHeaderWithPresence || line == ResultsHeaderWithPresenceWithoutCosts;
        withCosts = line == ResultsHeader || line == ResultsHeaderWithPresence;
        if (!withCosts && !withPresence && line != ResultsHeaderWithoutCosts)
            problem = NotAResultsFile;
        return problem.empty();
    }
    RunRecord record;
    const std::string error = readLine(split(std::string(line), ','), {withPresence, withCosts}, record);
    if (!error.empty()) {
        problem = "line " + std::to_string(lineCount) + ": " + error;
        records.clear();
        return false;
    }
    records.push_back(std::move(record));
    return true;
}

bool ResultsParser::finish()
{
    if (problem.empty() && lineCount == 0)
        problem = NotAResultsFile;
    return problem.empty();
}

ResultsReadResult parseResults(const std::string &text)
{
    ResultsParser parser;
    // As getline reads it: a last line without its newline still counts.
    for (std::size_t from = 0; from < text.size();) {
        const std::size_t end = std::min(text.find('\n', from), text.size());
        if (!parser.addLine(std::string_view(text).substr(from, end - from)))
            break;
        from = end + 1;
    }
    parser.finish();
    ResultsReadResult result;
    result.error = parser.error();
    if (result.error.empty())
        result.records = parser.takeRecords();
    return result;
}
