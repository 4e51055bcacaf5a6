// The results file of a batch: one CSV line per run, sorted by setting and
// seed, with the timing columns last so that comparing two batches can
// leave them out. Reals are written in the shortest form that reads back
// exactly.
#pragma once

#include "RunRecord.h"

#include <string>
#include <vector>

// The header line, without its newline.
extern const char *const ResultsHeader;
// How many columns come before the timing columns cpu_s and wall_s.
inline constexpr int ResultsColumnsBeforeTiming = 20;

std::string resultsLine(const RunRecord &record);

struct ResultsReadResult {
    std::vector<RunRecord> records;
    std::string error; // "line N: ..." for the first bad line; empty when read
};

// Reads the text of a results file: the header, then one line per run.
ResultsReadResult parseResults(const std::string &text);
