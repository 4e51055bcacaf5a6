// One headless run from parsed options: reads the pictures, seeds, searches,
// writes the trace and the annotated picture, prints the summary.
#pragma once

#include "CliOptions.h"
#include "ImageFile.h"
#include "ResultDisplay.h"
#include "RunTracker.h"
#include "SearchEngine.h"

#include <QImage>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

class TPopulation;

// The finished answers an annotated picture shows, with their presence:
// the answer alone, or with `listInstances` every present instance, numbered.
std::vector<LabelledPlacement> labelledAnswers(const SearchEngine &search, bool listInstances);

// Draws the search's outlines on its gray picture and writes it as PNG in
// one piece; returns the problem without the file's name, or "".
std::string writeAnnotatedPicture(const SearchEngine &search, bool listInstances, const std::string &path);

class CliRunner {
public:
    // The search has parts of its own; nothing process-wide is used.
    explicit CliRunner(const CliOptions &options);

    // Returns the exit code: ExitSuccess for a completed run whether or not
    // it reached the goal, ExitFileError when an input cannot be used or an
    // output cannot be written completely, ExitUsageError when an output
    // would overwrite an input or another output (one line on standard
    // error; outputs are checked before anything else, checkOutputs),
    // ExitInterrupted or ExitTerminated when a signal ended the run early.
    int exec();

    // The picture and the template the options name (the stored ones by
    // default); on a bad file reports it and returns false. Warns, on
    // standard error and even with --quiet, about inputs it takes that may
    // not do what was meant (inputWarnings).
    bool loadInputs(QImage &picture, QImage &templ) const;

private:
    bool loadPictures();
    // Replaces `image` by the file at `path` unless the path is empty; on a
    // bad file reports it, naming `option`, and returns false.
    bool loadImage(const char *option, const std::string &path, ImageRole role, QImage &image) const;
    bool writeAnnotation();
    void printSummary(std::FILE *out, const RunRecord &record, bool stopped, const SearchSettings &settings) const;
    // The note on an answer that sits on an end of the range searched
    // (answerRangeLimitNote); empty otherwise.
    std::string answerRangeNote() const;
    // One line on standard error; fail() also returns ExitFileError.
    void warn(const std::string &message) const;
    int fail(const std::string &message) const;
    int templateWidth() const { return search.evaluator().FTemplateWidth; }
    int templateHeight() const { return search.evaluator().FTemplateHeight; }

    CliOptions options;
    SearchEngine search;
    // How a colour picture or template from a file became gray; empty otherwise.
    std::string pictureGray;
    std::string templateGray;
    int restartsMade = 0;
};
