// The batch side of gamatch-cli: many seeded runs on several threads, and
// "merge", which turns results files back into a summary and a report.
#pragma once

#include "CliOptions.h"

// Runs the batch the options describe (or the shard of it), writes the
// results file and the report, prints the summary. Each run goes to the
// journal FILE.partial beside the results file as it ends; the results file
// is replaced whole at the end and the journal removed. Returns the exit
// code: also after Ctrl-C or SIGTERM, once the completed runs are written.
int runBatchCommand(const CliOptions &options);

// Reads the results files, writes the merged results and the report,
// prints the summary of all of them.
int runMergeCommand(const CliOptions &options);
