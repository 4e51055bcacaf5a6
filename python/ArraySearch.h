// One search of a picture for a template held in memory, run as the command
// line runs it: the same configuration, seeding and answer for the same
// pixels and options.
#pragma once

#include "CliOptions.h"
#include "RunRecord.h"
#include "SearchAnswer.h"

#include <QImage>

#include <string>
#include <vector>

struct ArraySearchResult {
    RunRecord record;
    // The answer first; always at least the answer.
    std::vector<SearchAnswer> instances;
    int templateWidth = 0;
    int templateHeight = 0;
    int restartsMade = 0;
    // What `gamatch-cli --json` prints for the same run.
    std::string json;
};

// Searches with the Python interpreter's lock released; the caller holds it.
// Without a seed in `options` the clock gives one, as on the command line.
// Warns through Python's warnings about inputs the command line warns about.
// Called on the main thread, raises KeyboardInterrupt (or what a signal
// handler raised) soon after a signal, ending the search.
ArraySearchResult searchArrays(const QImage &picture, const QImage &templ, const CliOptions &options);
