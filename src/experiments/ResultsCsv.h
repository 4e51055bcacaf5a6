// The results file of a batch: one CSV line per run, sorted by setting and
// seed, with the timing columns last so that comparing two batches can
// leave them out. Reals are written in the shortest form that reads back
// exactly.
#pragma once

#include "RunRecord.h"

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The columns a results file has besides those of every file: one for each
// swept option its runs were given, right after mutation_rate, in
// SweptOption's order; presence; and what the runs measured.
struct ResultsLayout {
    std::array<bool, SweptOptionCount> given{};
    bool withPresence = false;
    // Read from files written before the search counted its evaluations:
    // without found_evaluations, evaluations and found_cpu_s.
    bool costs = true;
    // What each run measured (RunInputs, RunInputsColumns), after presence
    // and before the timing columns; empty for a record without; none in
    // files written before they were kept.
    bool withInputs = false;
};

// What `records` need: each option any of them was given, presence when any
// judged it, and the inputs when any has them.
ResultsLayout resultsLayoutOf(const std::vector<RunRecord> &records);
std::string resultsHeader(const ResultsLayout &layout);
// A record not given an option of the layout leaves its column empty.
std::string resultsLine(const RunRecord &record, const ResultsLayout &layout);
// The whole file: the header and a line for each record, each with its newline.
std::string resultsText(const std::vector<RunRecord> &records, const ResultsLayout &layout);
// The longest header a results file may have.
std::size_t longestResultsHeader();

// The header line, without its newline, of runs that judge no presence (the
// exact search) and were given no swept option.
extern const char *const ResultsHeader;
// With the columns present and confidence before the timing columns: runs of the correlation.
extern const char *const ResultsHeaderWithPresence;
const char *resultsHeader(bool withPresence);
// How many columns come before the timing columns found_cpu_s, cpu_s and wall_s, besides the swept options'.
inline constexpr int ResultsColumnsBeforeTiming = 22;
inline constexpr int PresenceColumns = 2;
inline constexpr int ResultsTimingColumns = 3;

// With a truth of absent the three error columns are empty and `found` says
// whether the run said absent. The presence columns, when written, are
// empty for a record without presence. With a column for each option the
// record was given. Files written before the columns found_evaluations,
// evaluations and found_cpu_s are still read; their records have none of the three.
std::string resultsLine(const RunRecord &record, bool withPresence);
// With the presence columns when the record has a presence.
std::string resultsLine(const RunRecord &record);

struct ResultsReadResult {
    std::vector<RunRecord> records;
    std::string error; // "line N: ..." for the first bad line; empty when read
};

// Reads a results file a line at a time, so that the file's text need never
// be held whole: the header, then one line per run. A UTF-8 byte order mark
// before the header, carriage returns before the newlines and blank lines
// at the end are taken as a spreadsheet leaves them; a blank line between
// runs is refused.
class ResultsParser {
public:
    // One line without its newline. False, with error() set to "line N: ...",
    // for the first bad line; later lines are then ignored.
    bool addLine(std::string_view line);
    // False when not even the header came.
    bool finish();
    const std::string &error() const { return problem; }
    int linesRead() const { return lineCount; }
    std::vector<RunRecord> takeRecords() { return std::move(records); }

private:
    std::vector<RunRecord> records;
    std::string problem;
    int lineCount = 0;
    int blankLine = 0; // the first blank line after the header; 0 before one
    ResultsLayout layout;
    std::shared_ptr<const RunInputs> lastInputs; // shared by the runs that follow while equal
};

inline constexpr std::string_view Utf8ByteOrderMark = "\xEF\xBB\xBF";
// What a header line may hold besides the header: the byte order mark and a carriage return.
inline constexpr std::size_t HeaderLineExtra = Utf8ByteOrderMark.size() + 1;

inline constexpr const char *NotAResultsFile = "line 1: not a results file (the header differs)";

// Reads the text of a results file: the header, then one line per run.
ResultsReadResult parseResults(const std::string &text);
