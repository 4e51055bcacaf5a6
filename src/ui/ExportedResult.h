// What File → Export Result writes: the window's search as it stands, in
// the words of `gamatch-cli --json` (runSummaryJson), so that a window run
// and a command-line run of the same seed export the same object.
#pragma once

#include "RunRecord.h"
#include "SearchEngine.h"
#include "SearchSettings.h"
#include "SeedText.h"

#include <QJsonObject>

// The runs and steps since the population was made.
struct WindowRuns {
    int generations = 0;
    // How the last of them ended.
    SearchOutcome lastOutcome;
    // The fields' values the last one ran with.
    RunSetting setting;
    int maxGenerations = DefaultSearchSettings.generations;
    double cpuSeconds = 0.0;
    double wallSeconds = 0.0;
};

// What the command line's summary says of its inputs and answers besides the run.
struct ExportNotes {
    // Several instances were asked for (--instances): every one is listed.
    bool listInstances = false;
    // Whether the files hold colour, for picture_gray and template_gray;
    // false for gray files and the stored pictures.
    bool pictureColour = false;
    bool templateColour = false;
};

// The answer of `search` with how the runs went. The seed is a number, as
// the command line's; a clock key with a day is its text "tick/day".
QJsonObject exportedResult(const SearchEngine &search, const WindowRuns &runs, ClockSeed seed,
                           const ExportNotes &notes = {});
