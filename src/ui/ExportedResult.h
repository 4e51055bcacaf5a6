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
    // How a colour file became gray (picture_gray, template_gray); empty
    // for a gray one or the stored pictures.
    QString pictureGray;
    QString templateGray;
};

// The answer of `search` with how the runs went. The seed is a number, as
// the command line's; a clock key with a day is its text "tick/day".
QJsonObject exportedResult(const SearchEngine &search, const WindowRuns &runs, ClockSeed seed,
                           const ExportNotes &notes = {});

// "colour, made gray as ..." for a colour image read from a file, as the
// command line notes it; empty for a gray one, whose levels are used as they are.
QString grayConversionText(const QImage &image);
