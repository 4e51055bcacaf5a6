// A results file read from disk, a pipe or a device for merge, with bounds
// on what it may hold: a stream without end must not exhaust the memory.
#pragma once

#include "ResultsCsv.h"

#include <cstddef>
#include <string>

struct ResultsFileLimits {
    // Far above a real file: a batch of the most runs (1,000,000) writes
    // about 300 MB. What is read is kept as records of about the same size.
    long long maxBytes = 1LL << 30;
    // A line holds each step of the best fitness, about 25 bytes each.
    std::size_t maxLineBytes = 1 << 20;
};

// The records, or one error without the file's name: "is a folder, not a
// results file", "no such file", "cannot read the file (reason)", a limit
// exceeded, or the results reader's "line N: ...".
ResultsReadResult readResultsFile(const std::string &path, const ResultsFileLimits &limits = {});
