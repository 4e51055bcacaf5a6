#include "CliRunner.h"

#include "AnswerLabels.h"
#include "BatchRunner.h"
#include "ImageFile.h"
#include "ImgHolder.h"
#include "InputNotes.h"
#include "OutputFiles.h"
#include "PlacementGenome.h"
#include "ProgressLine.h"
#include "RangeLimit.h"
#include "ResultDisplay.h"
#include "RunSummaryJson.h"
#include "SearchEngine.h"
#include "SimpleGaCore.h"
#include "StopSignals.h"
#include "StoredPictures.h"
#include "TraceWriter.h"
#include "WholeFile.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QJsonDocument>

#include <algorithm>
#include <csignal>
#include <memory>

namespace {

// Shows each generation and restart on the progress line and writes each
// generation to the trace; ends the run when the trace fails or a stop
// signal came.
class TracedRun : public SearchObserver {
public:
    TracedRun(ProgressLine &progress, TraceWriter *trace)
        : progress(progress)
        , trace(trace)
    {
    }

    // The number from the latest restart note; exec() fetches it after the run for the summary.
    int restartsMade() const { return restart; }

    // The return value decides whether the run goes on: false after a failed trace write or a stop
    // signal. Without a trace the pointer is null and the write is skipped.
    bool afterGeneration(int generation, bool, const TPopulation &population) override
    {
        progress.update(generation, population.Elite().Fitness());
        if (trace != nullptr && !trace->writeGeneration(generation, population, restart))
            return false;
        // Also read here: a signal that came just before run() began is forgotten by it.
        return !StopSignals::requested();
    }

    void afterRestart(const RestartNote &note) override
    {
        // Stored so that the trace lines of the generations that follow carry the new restart's
        // number.
        restart = note.restart;
        progress.restarted(note);
    }

private:
    ProgressLine &progress;
    TraceWriter *trace;
    // Stays 0 until the first restart, so the generations of the first population are traced as
    // restart 0.
    int restart = 0;
};

// A plain function with an untyped pointer, in the form StopSignals::setTarget is given. The cast
// is right only as long as the registered pointer is that of a SearchEngine, as in exec().
void stopSearch(void *search)
{
    static_cast<SearchEngine *>(search)->requestStop();
}

// "present (confidence 0.973 that ...)" for the summary.
std::string presenceText(const Presence &presence)
{
    // For a confidence from 0 to 1 the longest text has 63 characters. snprintf would cut a longer
    // one and not write past the array.
    char text[120];
    std::snprintf(text, sizeof text, "%s (confidence %.3f that the placement is the template's)",
                  presence.present ? "present" : "absent", presence.confidence);
    return text;
}

} // namespace

CliRunner::CliRunner(const CliOptions &options)
    : options(options)
{
}

int CliRunner::exec()
{
    if (const OutputCheck outputs = checkOutputs(options); !outputs.message.empty()) {
        std::fprintf(stderr, "gamatch-cli: %s\n", outputs.message.c_str());
        return outputs.exitCode;
    }
    if (!loadPictures())
        return ExitFileError;

    // Opened before the search so that a bad path costs no run.
    std::unique_ptr<TraceWriter> trace;
    if (options.tracePath) {
        trace = std::make_unique<TraceWriter>(*options.tracePath);
        if (!trace->isOpen())
            return fail(optionFileLabel("--trace", *options.tracePath) + ": " + trace->error());
        if (!trace->writeHeader(search.configuration()))
            return fail(optionFileLabel("--trace", *options.tracePath) + ": " + trace->error());
    }

    // Without a seed the tick count serves, printed so the run can be repeated.
    const std::uint32_t seed = options.seed ? *options.seed : TickCount();
    const bool onTerminal = RedrawnLine::standardErrorIsTerminal();
    // At the start, so that a run cut short can be repeated; a seed the user
    // gave is shown only to a person at a terminal.
    if (!options.seed || (onTerminal && !options.quiet))
        std::fprintf(stderr, "gamatch-cli: seed %u (repeat with --seed %u)\n", seed, seed);

    const SearchSettings &settings = search.configuration().run;
    ProgressLine progress(!options.quiet && onTerminal, settings.generations,
                          search.configuration().restartsAfterStalls() ? search.configuration().restarts : 0);
    const RunConditions conditions = options.runConditions();
    TracedRun traced(progress, trace.get());
    StopSignals::setTarget(stopSearch, &search);
    bool stopped = false;
    const RunRecord record =
        runSeed(search, {options.firstSetting(), seed}, conditions, &traced, nullptr, &stopped);
    StopSignals::setTarget(nullptr, nullptr);
    progress.finish();
    restartsMade = traced.restartsMade();

    const std::optional<SearchAnswer> &answer = search.finishedAnswer();
    if (trace && answer)
        trace->writeAnswer(*answer);
    if (trace && !trace->finish())
        return fail(optionFileLabel("--trace", *options.tracePath) + ": " + trace->error());
    const bool interrupted = StopSignals::received() != 0;
    if (stopped && !interrupted)
        return fail("the run stopped early");
    if (!options.annotatePath.empty() && !writeAnnotation())
        return ExitFileError;

    // With the trace on standard output the summary must not mix into the CSV.
    std::FILE *summaryOut = options.tracePath == "-" ? stderr : stdout;
    printSummary(summaryOut, record, stopped, settings);
    if (std::fflush(summaryOut) == EOF || std::ferror(summaryOut))
        return fail("cannot write the summary to standard output");
    return interrupted ? StopSignals::exitCode() : ExitSuccess;
}

bool CliRunner::loadImage(const char *option, const std::string &path, ImageRole role, QImage &image) const
{
    // Without a path the image is left as it came in, which is the stored one that loadInputs put
    // there.
    if (path.empty())
        return true;
    ImageFileResult read = readImageFile(path, role);
    if (!read.error.empty()) {
        fail(optionFileLabel(option, path) + ": " + read.error);
        return false;
    }
    // A warning does not stop the run: the image was decoded and is used, and the user is told.
    if (!read.warning.empty())
        warn(optionFileLabel(option, path) + ": decoded despite a warning: " + read.warning);
    image = std::move(read.image);
    return true;
}

bool CliRunner::loadInputs(QImage &picture, QImage &templ) const
{
    // The stored images go in first, and loadImage replaces one only when its option named a file
    // that could be read. The picture is tried before the template, and a failure there means the
    // template is not read.
    picture = StoredPicture();
    templ = StoredTemplate();
    if (!loadImage("--picture", options.picturePath, ImageRole::Picture, picture)
        || !loadImage("--template", options.templatePath, ImageRole::Template, templ))
        return false;
    // Not progress but what the run rests on: shown even with --quiet, as a decoder's warning is.
    for (const std::string &warning : inputWarnings(options, picture, templ))
        warn(warning);
    return true;
}

bool CliRunner::loadPictures()
{
    QImage picture;
    QImage templ;
    if (!loadInputs(picture, templ))
        return false;
    search.setPictures(picture, templ);
    // The configuration depends on the picture's size, so it is resolved here, once the real width
    // and height are known.
    search.configure(options.configuration(picture.width(), picture.height()));
    // The stored pictures are what every default run searches; only a file is news.
    if (!options.picturePath.empty())
        pictureGray = grayConversionNote(picture);
    // The note stays empty when there is nothing to say; the summary tests for that and leaves out
    // the line or the JSON key.
    if (!options.templatePath.empty())
        templateGray = grayConversionNote(templ);
    return true;
}

bool CliRunner::writeAnnotation()
{
    const std::string error = writeAnnotatedPicture(search, options.given(SweptOption::Instances), options.annotatePath);
    if (!error.empty())
        fail(optionFileLabel("--annotate", options.annotatePath) + ": " + error);
    return error.empty();
}

std::string writeAnnotatedPicture(const SearchEngine &search, bool listInstances, const std::string &path)
{
    const QImage annotated = search.finishedAnswer()
        ? AnnotatedSearchResult(search.evaluator(), labelledAnswers(search, listInstances))
        : AnnotatedSearchResult(search.evaluator(), search.population(), std::nullopt);

    // Encoded in memory and written in one piece, so that a failed write is
    // seen: an image writer reports only its own errors, not the file's.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!annotated.save(&buffer, "PNG"))
        return "cannot encode the picture as PNG";
    return writeWholeFile(path, png);
}

std::vector<LabelledPlacement> labelledAnswers(const SearchEngine &search, bool listInstances)
{
    std::vector<LabelledPlacement> placed;
    for (const LabelledAnswer &labelled : LabelledAnswers(search.instances(), listInstances))
        placed.push_back({labelled.answer.placement, labelled.label});
    return placed;
}

std::string CliRunner::answerRangeNote() const
{
    return answerRangeLimitNote(search.configuration(), search.instances().front().placement);
}

void CliRunner::printSummary(std::FILE *out, const RunRecord &record, bool stopped,
                             const SearchSettings &settings) const
{
    const bool interrupted = StopSignals::received() != 0 && stopped;
    if (options.json) {
        const SingleRunFacts facts{.configuration = search.configuration(),
                                   .instances = search.instances(),
                                   .listInstances = options.given(SweptOption::Instances),
                                   .templateWidth = templateWidth(),
                                   .templateHeight = templateHeight(),
                                   .pictureGray = pictureGray,
                                   .templateGray = templateGray,
                                   .restartsMade = restartsMade,
                                   .interrupted = interrupted};
        std::fprintf(out, "%s\n", QJsonDocument(singleRunJson(record, facts)).toJson(QJsonDocument::Compact).constData());
        return;
    }
    const Placement &p = record.placement;
    std::fprintf(out, "seed:         %u (repeat with --seed %u)\n", record.seed, record.seed);
    if (!pictureGray.empty())
        std::fprintf(out, "picture:      %s\n", pictureGray.c_str());
    if (!templateGray.empty())
        std::fprintf(out, "template:     %s\n", templateGray.c_str());
    std::fprintf(out, "generations:  %d of at most %d\n", record.generations, settings.generations);
    // A run that restarts ends on its restarts; its generation limit is only a bound.
    if (search.configuration().restartsAfterStalls())
        std::fprintf(out, "restarts:     %d of at most %d%s\n", restartsMade, search.configuration().restarts,
                     record.answerSettled ? endedSureWords(search.configuration().instances) : "");
    const std::vector<SearchAnswer> instances = search.instances();
    const std::optional<Presence> &presence = instances.front().presence;
    // A goal of 1 is no goal but a limit only a perfect match reaches (the
    // robust preset's): what the user wants to know then is whether the template is there.
    const bool goalApplies = settings.stopFitness < 1.0 || record.goalReached || !presence;
    if (goalApplies)
        std::fprintf(out, "goal:         %s (best fitness %s %g)\n", record.goalReached ? "reached" : "not reached",
                     record.goalReached ? ">=" : "<", settings.stopFitness);
    if (presence)
        std::fprintf(out, "presence:     %s\n", presenceText(*presence).c_str());
    if (record.stalled)
        std::fprintf(out, "stalled:      no better best in the last %d generations\n", settings.stallGenerations);
    if (interrupted)
        std::fprintf(out, "interrupted:  by %s after generation %d\n",
                     StopSignals::received() == SIGTERM ? "SIGTERM" : "Ctrl-C", record.generations);
    const PoseRange &poses = search.configuration().poses;
    if (poses != SearchedPoses)
        std::fprintf(out, "poses:        scale %g to %g, angle %g to %g degrees%s\n", poses.scaleMin, poses.scaleMax,
                     poses.angleMinDeg, poses.angleMaxDeg, poses.fullCircle() ? " (every turn)" : "");
    std::fprintf(out, "best fitness: %.17g\n", record.fitness);
    std::fprintf(out, "placement:    shift x %g, y %g; centre at %g, %g; scale %.4f; angle %.2f degrees\n", p.x, p.y,
                 p.centreX, p.centreY, p.scale, p.angle);
    if (const std::string note = answerRangeNote(); !note.empty())
        std::fprintf(out, "note:         %s\n", note.c_str());
    if (options.given(SweptOption::Instances)) {
        const auto present = std::count_if(instances.begin(), instances.end(), [](const SearchAnswer &instance) {
            return instance.presence && instance.presence->present;
        });
        std::fprintf(out, "instances:    %zu found of at most %d, %ld present\n", instances.size(),
                     options.firstWhole(SweptOption::Instances), static_cast<long>(present));
        for (std::size_t i = 0; i < instances.size(); ++i) {
            const Placement q = placementOf(instances[i].placement, templateWidth(), templateHeight());
            std::fprintf(out, "  %zu: %s, confidence %.3f; fitness %.6f; shift x %g, y %g; centre at %g, %g; "
                              "scale %.4f; angle %.2f degrees\n",
                         i + 1, instances[i].presence && instances[i].presence->present ? "present" : "absent",
                         instances[i].presence ? instances[i].presence->confidence : 0.0, instances[i].fitness, q.x,
                         q.y, q.centreX, q.centreY, q.scale, q.angle);
        }
    }
    if (record.error && record.truthAbsent) {
        std::fprintf(out, "truth:        absent: %s\n",
                     record.error->found ? "found (the run says absent)" : "not found (the run says present)");
    } else if (record.error) {
        const PlacementError &e = *record.error;
        std::fprintf(out,
                     "truth:        %s: centre %.2f px off, scale %+.4f, angle %+.2f degrees "
                     "(tolerance %g px, %g, %g degrees)\n",
                     e.found ? "found" : "not found", e.centrePixels, e.scale, e.angleDegrees,
                     options.tolerance.centrePixels, options.tolerance.scale, options.tolerance.angleDegrees);
    }
    std::fprintf(out, "elapsed:      %.3f s (CPU %.3f s)\n", record.wallSeconds, record.cpuSeconds);
}

// Unlike fail(), gives no exit code: the run goes on after a warning.
void CliRunner::warn(const std::string &message) const
{
    std::fprintf(stderr, "gamatch-cli: %s\n", message.c_str());
}

// Returns the file error code so that exec() can report and leave in one statement. Callers that
// return a bool ignore the result and return false themselves.
int CliRunner::fail(const std::string &message) const
{
    std::fprintf(stderr, "gamatch-cli: %s\n", message.c_str());
    return ExitFileError;
}
