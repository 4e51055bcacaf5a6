// The checks on every output (trace, annotated picture, results, report)
// made before the work, so
// that a bad output costs no run and leaves nothing behind: nothing is
// created or truncated here.
#pragma once

#include "CliOptions.h"

#include <string>

struct OutputCheck {
    int exitCode = ExitSuccess; // ExitUsageError for a clash, ExitFileError for a path that cannot be written
    std::string message;        // one line naming the option and the file; empty when all is well
};

// Refuses (exit 2) an output that is the same file as an input (a picture,
// a template, a file to merge), as another output, or as standard output or standard error while the program writes
// there itself, however the names are spelt (links, "/dev/stdout", a file
// still to be created); outputs that are character devices (a terminal,
// /dev/null) never clash. Then refuses (exit 1) an output that cannot be
// opened for writing: a folder, a missing or unwritable folder, a name that
// is too long or loops through links; an output that is a batch's journal
// (FILE.partial), or beside which a batch's journal exists (but for a merge
// that reads that journal); and an output replaced through a temporary
// file, or a batch's results with its journal, whose derived names would be
// too long.
OutputCheck checkOutputs(const CliOptions &options);

// What is said of a journal found beside a results file: "the journal 'J' exists, ...; merge or remove it first".
std::string journalLeftText(const std::string &journal);
