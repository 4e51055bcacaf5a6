#include "ResultsCsv.h"

#include "ResultsFields.h"
#include "RunInputs.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <limits>

// commonLine() writes its fields in this order and readLine() finds them by position, so moving a
// name means changing both. Reading compares the whole text, so a renamed column makes existing
// files unreadable.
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
// Files with either of these two headers can still be read, but resultsHeader() never writes them.
const char *const ResultsHeaderWithPresenceWithoutCosts =
    "population,cross_rate,mutation_rate,seed,generations,goal_reached,stalled,fitness,x,y,centre_x,centre_y,"
    "scale,angle,centre_error_px,scale_error,angle_error,found,found_generation,best_fitness_steps,present,"
    "confidence,cpu_s,wall_s";

// The columns after found_generation, in a file with the costs; without
// them best_fitness_steps comes there.
constexpr std::size_t FoundEvaluationsColumn = 19;
// Positions count from 0 after the swept options' fields are taken out. With the costs,
// best_fitness_steps comes next, at 21.
constexpr std::size_t EvaluationsColumn = 20;

// The shortest text that reads back as exactly `value`.
std::string real(double value)
{
    // The shortest form of a double takes at most 24 characters, so 40 are enough and the result
    // needs no error check.
    char text[40];
    const auto result = std::to_chars(text, text + sizeof text, value);
    // to_chars writes no terminating null, so the end pointer gives the length.
    return std::string(text, result.ptr);
}

// The swept options' columns come right after population, cross_rate and mutation_rate.
constexpr std::size_t SettingColumnsAt = 3;

std::size_t givenColumns(const ResultsLayout &layout)
{
    return static_cast<std::size_t>(std::count(layout.given.begin(), layout.given.end(), true));
}

// `line` with `inserted` as fields where the swept options' columns go.
std::string withSettingColumns(const std::string &line, const std::vector<std::string> &inserted)
{
    // After three rounds `at` is just past the third comma: "a,b,c,d" with x inserted becomes
    // "a,b,c,x,d". The line must have at least three commas.
    std::size_t at = 0;
    for (std::size_t i = 0; i < SettingColumnsAt; ++i)
        at = line.find(',', at) + 1;
    std::string columns;
    // Each field brings its own comma, so an empty value still fills its column and nothing
    // inserted leaves the line unchanged.
    for (const std::string &field : inserted)
        columns += field + ',';
    return line.substr(0, at) + columns + line.substr(at);
}

// The header without the swept options' columns, whose names it notes in
// `layout`; names out of order or unknown stay, and the header then differs.
std::string withoutSettingColumns(std::string_view header, ResultsLayout &layout)
{
    std::vector<std::string> fields = splitFields(header, ',');
    std::size_t at = SettingColumnsAt;
    for (const SweptOptionInfo &option : sweptOptions()) {
        if (at < fields.size() && fields[at] == option.column) {
            layout.given[static_cast<std::size_t>(option.id)] = true;
            fields.erase(fields.begin() + static_cast<std::ptrdiff_t>(at));
        }
    }
    std::string common;
    for (std::size_t i = 0; i < fields.size(); ++i)
        common += (i > 0 ? "," : "") + fields[i];
    return common;
}

// The columns every file with the costs ends with.
constexpr std::string_view TimingHeader = ",found_cpu_s,cpu_s,wall_s";

// The header without the inputs' columns, noted in `layout` when they stand right before the timing columns.
std::string withoutInputsColumns(std::string header, ResultsLayout &layout)
{
    const std::string columns = "," + std::string(RunInputsColumns) + std::string(TimingHeader);
    if (header.size() >= columns.size() && header.compare(header.size() - columns.size(), columns.size(), columns) == 0) {
        header.erase(header.size() - columns.size(), columns.size() - TimingHeader.size());
        layout.withInputs = true;
    }
    return header;
}

// Reads the swept options' fields into `setting` and takes them out of `fields`.
std::string readSettingColumns(std::vector<std::string> &fields, const ResultsLayout &layout, RunSetting &setting)
{
    // The iterators stay valid because nothing is erased until all fields are read. readLine() has
    // checked the number of fields, so stepping through the given columns cannot pass the end.
    const auto first = fields.begin() + static_cast<std::ptrdiff_t>(SettingColumnsAt);
    auto field = first;
    for (const SweptOptionInfo &option : sweptOptions()) {
        if (!layout.given[static_cast<std::size_t>(option.id)])
            continue;
        const std::string &text = *field++;
        // An empty field means that this run's setting does not give the option, although others
        // in the file do; the option stays unset.
        if (text.empty())
            continue;
        const std::optional<SweptValue> value = readSweptValue(option, text);
        if (!value)
            return "bad " + std::string(option.column);
        setting.value(option.id) = value;
    }
    // From here on the fixed columns have the same positions whatever options were swept.
    fields.erase(first, field);
    return {};
}

// x, y, centre_x, centre_y, scale and angle, as placementOf gives them.
bool readPlacement(const std::vector<std::string> &fields, Placement &p)
{
    return readReal(fields[8], -MostCoordinate, MostCoordinate, p.x)
        && readReal(fields[9], -MostCoordinate, MostCoordinate, p.y)
        && readReal(fields[10], -MostCoordinate, MostCoordinate, p.centreX)
        && readReal(fields[11], -MostCoordinate, MostCoordinate, p.centreY)
        && readReal(fields[12], 0.0, MostCoordinate, p.scale) && readReal(fields[13], -180.0, 180.0, p.angle);
}

// The errors against a truth, found and found_generation.
std::string readErrors(const std::vector<std::string> &fields, RunRecord &record)
{
    const bool withTruth = !fields[17].empty();
    const bool noErrors = fields[14].empty() && fields[15].empty() && fields[16].empty();
    PlacementError error;
    if (withTruth && noErrors) {
        // A truth of absent: only whether the run said so.
        if (!readFlag(fields[17], error.found) || !fields[18].empty())
            return "bad found";
        record.error = error;
        record.truthAbsent = true;
    } else if (withTruth) {
        // As far from a truth as --truth may place it: any finite distance.
        constexpr double Far = std::numeric_limits<double>::max();
        if (!readReal(fields[14], 0.0, Far, error.centrePixels) || !readReal(fields[15], -Far, Far, error.scale)
            || !readReal(fields[16], -180.0, 180.0, error.angleDegrees) || !readFlag(fields[17], error.found))
            return "bad errors or found";
        record.error = error;
        long long whole = 0;
        if (!fields[18].empty()) {
            if (!readWhole(fields[18], 0, INT_MAX, whole))
                return "bad found_generation";
            record.foundGeneration = static_cast<int>(whole);
        }
    } else if (!noErrors || !fields[18].empty()) {
        return "errors without found";
    }
    return {};
}

// evaluations, and found_evaluations with found_cpu_s.
std::string readCosts(const std::vector<std::string> &fields, const std::string &foundCpu, RunRecord &record)
{
    long long whole = 0;
    if (!fields[EvaluationsColumn].empty()) {
        if (!readWhole(fields[EvaluationsColumn], 0, INT64_MAX, whole))
            return "bad evaluations";
        record.evaluations = whole;
    }
    const std::string &foundEvaluations = fields[FoundEvaluationsColumn];
    if (foundEvaluations.empty() && foundCpu.empty())
        return {};
    RunCost cost;
    if (!record.error || !record.error->found)
        return "found_evaluations or found_cpu_s without found";
    if (!readWhole(foundEvaluations, 0, INT64_MAX, whole) || !readReal(foundCpu, 0.0, MostSeconds, cost.cpuSeconds))
        return "bad found_evaluations or found_cpu_s";
    cost.evaluations = whole;
    record.foundCost = cost;
    return {};
}

std::string readLine(std::vector<std::string> fields, const ResultsLayout &layout,
                     const std::shared_ptr<const RunInputs> &previousInputs, RunRecord &record)
{
    const std::size_t stepsColumn = layout.costs ? EvaluationsColumn + 1 : FoundEvaluationsColumn;
    const std::size_t timingColumns = layout.costs ? ResultsTimingColumns : 2;
    const std::size_t columns =
        givenColumns(layout) + stepsColumn + 1 + (layout.withPresence ? PresenceColumns : 0)
        + (layout.withInputs ? RunInputsColumnCount : 0) + timingColumns;
    if (fields.size() != columns)
        return "expected " + std::to_string(columns) + " fields, found " + std::to_string(fields.size());
    if (std::string error = readSettingColumns(fields, layout, record.setting); !error.empty())
        return error;
    long long whole = 0;
    if (!readWhole(fields[0], 1, 200, whole))
        return "bad population";
    record.setting.populationSize = static_cast<int>(whole);
    if (!readReal(fields[1], 0.0, 1.0, record.setting.crossRate)
        || !readReal(fields[2], 0.0, 1.0, record.setting.mutationRate))
        return "bad rate";
    if (!readWhole(fields[3], 0, 4294967295LL, whole))
        return "bad seed";
    record.seed = static_cast<std::uint32_t>(whole);
    if (!readWhole(fields[4], 0, INT_MAX, whole))
        return "bad generations";
    record.generations = static_cast<int>(whole);
    if (!readFlag(fields[5], record.goalReached) || !readFlag(fields[6], record.stalled))
        return "bad goal_reached or stalled";
    if (!readReal(fields[7], 0.0, 1.0, record.fitness) || !readPlacement(fields, record.placement))
        return "bad fitness or placement";
    if (std::string error = readErrors(fields, record); !error.empty())
        return error;
    if (!readSteps(fields[stepsColumn], record.bestFitnessSteps))
        return "bad best_fitness_steps";
    std::size_t timing = stepsColumn + 1;
    if (layout.withPresence) {
        const std::string &present = fields[timing];
        const std::string &confidence = fields[timing + 1];
        if (!present.empty() || !confidence.empty()) {
            RunPresence presence;
            if (!readFlag(present, presence.present) || !readReal(confidence, 0.0, 1.0, presence.confidence))
                return "bad present or confidence";
            record.presence = presence;
        }
        timing += PresenceColumns;
    }
    if (layout.withInputs) {
        if (!readRunInputs(fields, timing, previousInputs, record.inputs))
            return "bad measure, preset, components, picture or template";
        timing += RunInputsColumnCount;
    }
    if (layout.costs) {
        if (std::string error = readCosts(fields, fields[timing], record); !error.empty())
            return error;
        ++timing;
    }
    if (!readReal(fields[timing], 0.0, MostSeconds, record.cpuSeconds)
        || !readReal(fields[timing + 1], 0.0, MostSeconds, record.wallSeconds))
        return "bad cpu_s or wall_s";
    return {};
}

// The line of every file's columns, without the swept options'.
std::string commonLine(const RunRecord &record, const ResultsLayout &layout)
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
    if (layout.withPresence) {
        line += ',';
        if (record.presence)
            line += std::string(record.presence->present ? "1" : "0") + ',' + real(record.presence->confidence);
        else
            line += ',';
    }
    if (layout.withInputs)
        line += ',' + runInputsFields(record.inputs.get());
    line += ',';
    if (record.foundCost)
        line += real(record.foundCost->cpuSeconds);
    line += ',' + real(record.cpuSeconds) + ',' + real(record.wallSeconds);
    return line;
}

// Widens `layout` to what `record` needs.
void widen(ResultsLayout &layout, const RunRecord &record)
{
    for (std::size_t i = 0; i < SweptOptionCount; ++i)
        layout.given[i] = layout.given[i] || record.setting.given[i].has_value();
    layout.withPresence = layout.withPresence || record.presence.has_value();
    layout.withInputs = layout.withInputs || record.inputs != nullptr;
}

} // namespace

// The header needs the layout of all the records, since the last one may be the first to need a
// column. No records give the default layout.
ResultsLayout resultsLayoutOf(const std::vector<RunRecord> &records)
{
    ResultsLayout layout;
    for (const RunRecord &record : records)
        widen(layout, record);
    return layout;
}

std::string resultsHeader(const ResultsLayout &layout)
{
    std::vector<std::string> names;
    for (const SweptOptionInfo &option : sweptOptions())
        if (layout.given[static_cast<std::size_t>(option.id)])
            names.emplace_back(option.column);
    std::string header = withSettingColumns(resultsHeader(layout.withPresence), names);
    if (layout.withInputs)
        header.insert(header.rfind(TimingHeader), "," + std::string(RunInputsColumns));
    return header;
}

std::string resultsLine(const RunRecord &record, const ResultsLayout &layout)
{
    std::vector<std::string> values;
    for (const SweptOptionInfo &option : sweptOptions()) {
        if (!layout.given[static_cast<std::size_t>(option.id)])
            continue;
        const std::optional<SweptValue> &value = record.setting.value(option.id);
        values.push_back(!value ? std::string() : option.whole ? std::to_string(static_cast<long long>(value->low))
                                                : option.range ? sweptValueText(option, *value)
                                                               : real(value->low));
    }
    return withSettingColumns(commonLine(record, layout), values);
}

std::string resultsText(const std::vector<RunRecord> &records, const ResultsLayout &layout)
{
    std::string text = resultsHeader(layout) + '\n';
    for (const RunRecord &record : records)
        text += resultsLine(record, layout) + '\n';
    return text;
}

std::string resultsLine(const RunRecord &record, bool withPresence)
{
    // The swept columns come from this record alone, so lines of records that give different
    // options differ in their columns. For one file, use a common layout. `withPresence` overrides
    // the record: false leaves out even a judged presence.
    ResultsLayout layout;
    widen(layout, record);
    layout.withPresence = withPresence;
    return resultsLine(record, layout);
}

std::string resultsLine(const RunRecord &record)
{
    return resultsLine(record, record.presence.has_value());
}

std::size_t longestResultsHeader()
{
    static const std::size_t longest = [] {
        ResultsLayout everything;
        everything.given.fill(true);
        everything.withPresence = true;
        everything.withInputs = true;
        return resultsHeader(everything).size();
    }();
    return longest;
}

bool ResultsParser::addLine(std::string_view line)
{
    if (!problem.empty())
        return false;
    ++lineCount;
    // What spreadsheets and other systems add: a byte order mark, and carriage returns.
    if (lineCount == 1 && line.substr(0, Utf8ByteOrderMark.size()) == Utf8ByteOrderMark)
        line.remove_prefix(Utf8ByteOrderMark.size());
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    if (line.empty() && lineCount > 1) {
        blankLine = blankLine == 0 ? lineCount : blankLine;
        return true;
    }
    if (blankLine != 0) {
        problem = "line " + std::to_string(blankLine) + ": a blank line before the last run";
        records.clear();
        return false;
    }
    if (lineCount == 1) {
        const std::string common = withoutInputsColumns(withoutSettingColumns(line, layout), layout);
        layout.withPresence = common == ResultsHeaderWithPresence || common == ResultsHeaderWithPresenceWithoutCosts;
        layout.costs = common == ResultsHeader || common == ResultsHeaderWithPresence;
        if (!layout.costs && !layout.withPresence && common != ResultsHeaderWithoutCosts)
            problem = NotAResultsFile;
        return problem.empty();
    }
    RunRecord record;
    const std::string error = readLine(splitFields(line, ','), layout, lastInputs, record);
    if (!error.empty()) {
        problem = "line " + std::to_string(lineCount) + ": " + error;
        records.clear();
        return false;
    }
    if (record.inputs)
        lastInputs = record.inputs;
    records.push_back(std::move(record));
    return true;
}

bool ResultsParser::finish()
{
    // Input without a single line never reaches the header check in addLine(), so it is caught
    // here.
    if (problem.empty() && lineCount == 0)
        problem = NotAResultsFile;
    return problem.empty();
}

ResultsReadResult parseResults(const std::string &text)
{
    ResultsParser parser;
    // As getline reads it: a last line without its newline still counts.
    for (std::size_t from = 0; from < text.size();) {
        // find() gives npos, the largest value, when no newline is left, and min() turns that into
        // the end of the text.
        const std::size_t end = std::min(text.find('\n', from), text.size());
        if (!parser.addLine(std::string_view(text).substr(from, end - from)))
            break;
        // A final newline puts `from` at the end and stops the loop, so no empty line is added
        // after it. An empty line in between is passed on and refused for its number of fields.
        from = end + 1;
    }
    parser.finish();
    ResultsReadResult result;
    result.error = parser.error();
    // On an error the result carries the message and no records.
    if (result.error.empty())
        result.records = parser.takeRecords();
    return result;
}
