#include "CliRunner.h"

#include "ImageFile.h"
#include "ImgHolder.h"
#include "OutputFiles.h"
#include "PlacementGenome.h"
#include "ProgressLine.h"
#include "ResultDisplay.h"
#include "SearchEngine.h"
#include "SimpleGaCore.h"
#include "StoredPictures.h"
#include "TraceWriter.h"

#include <QBuffer>
#include <QByteArray>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>

namespace {

std::string fileLabel(const char *option, const std::string &path)
{
    return std::string(option) + " " + quotedText(path);
}

// Shows each generation on the progress line and writes it to the trace.
class TracedRun : public SearchObserver {
public:
    TracedRun(ProgressLine &progress, TraceWriter *trace)
        : progress(progress)
        , trace(trace)
    {
    }

    bool afterGeneration(int generation, bool, const TPopulation &population) override
    {
        progress.update(generation, population.Elite().Fitness());
        return trace == nullptr || trace->writeGeneration(generation, population);
    }

private:
    ProgressLine &progress;
    TraceWriter *trace;
};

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
            return fail(fileLabel("--trace", *options.tracePath) + ": " + trace->error());
        if (!trace->writeHeader())
            return fail(fileLabel("--trace", *options.tracePath) + ": " + trace->error());
    }

    // Without a seed the tick count serves, printed so the run can be repeated.
    const std::uint32_t seed = options.seed ? *options.seed : TickCount();
    search.seed(seed);

    ProgressLine progress(!options.quiet && ProgressLine::standardErrorIsTerminal(), options.generations);
    const auto started = std::chrono::steady_clock::now();
    const SearchSettings settings{options.populationSize, options.generations, options.crossRate,
                                  options.mutationRate};
    search.start(settings.populationSize);
    TracedRun traced(progress, trace.get());
    SearchOutcome outcome;
    if (traced.afterGeneration(0, search.goalReached(), search.population()))
        outcome = search.run(settings, traced);
    else
        outcome.stopped = true;
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - started;
    progress.finish();

    if (trace && !trace->finish())
        return fail(fileLabel("--trace", *options.tracePath) + ": " + trace->error());
    if (outcome.stopped)
        return fail("the run stopped early");
    if (!options.annotatePath.empty() && !writeAnnotation(search.population()))
        return ExitFileError;

    // With the trace on standard output the summary must not mix into the CSV.
    std::FILE *summaryOut = options.tracePath == "-" ? stderr : stdout;
    printSummary(summaryOut, search.population(), seed, outcome.generationsRun, outcome.goalReached, elapsed.count());
    if (std::fflush(summaryOut) == EOF || std::ferror(summaryOut))
        return fail("cannot write the summary to standard output");
    return ExitSuccess;
}

bool CliRunner::loadImage(const char *option, const std::string &path, ImageRole role, QImage &image) const
{
    if (path.empty())
        return true;
    ImageFileResult read = readImageFile(path, role);
    if (!read.error.empty()) {
        fail(fileLabel(option, path) + ": " + read.error);
        return false;
    }
    if (!read.warning.empty())
        warn(fileLabel(option, path) + ": decoded despite a warning: " + read.warning);
    image = std::move(read.image);
    return true;
}

bool CliRunner::loadPictures()
{
    QImage picture = StoredPicture();
    QImage templ = StoredTemplate();
    if (!loadImage("--picture", options.picturePath, ImageRole::Picture, picture)
        || !loadImage("--template", options.templatePath, ImageRole::Template, templ))
        return false;
    search.setPictures(picture, templ);
    return true;
}

bool CliRunner::writeAnnotation(const TPopulation &population)
{
    const std::string label = fileLabel("--annotate", options.annotatePath);
    const TEvalFitness &evaluator = search.evaluator();
    const TRect templateRect{0, 0, evaluator.FTemplateWidth, evaluator.FTemplateHeight};
    const QImage annotated = RenderSearchResult(evaluator.FGrayPicture, population, templateRect);

    // Encoded in memory and written in one piece, so that a failed write is
    // seen: an image writer reports only its own errors, not the file's.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!annotated.save(&buffer, "PNG")) {
        fail(label + ": cannot encode the picture as PNG");
        return false;
    }
    errno = 0;
    std::FILE *file = std::fopen(options.annotatePath.c_str(), "wb");
    if (file == nullptr) {
        fail(label + ": cannot open for writing (" + std::strerror(errno) + ")");
        return false;
    }
    errno = 0;
    const auto size = static_cast<std::size_t>(png.size());
    bool written = std::fwrite(png.constData(), 1, size, file) == size && std::fflush(file) != EOF;
    int errorNumber = errno;
    if (std::fclose(file) == EOF && written) {
        written = false;
        errorNumber = errno;
    }
    if (!written) {
        fail(label + ": write failed (" + std::strerror(errorNumber) + ")");
        return false;
    }
    return true;
}

void CliRunner::printSummary(std::FILE *out, const TPopulation &population, std::uint32_t seed, int generationsRun,
                             bool goalReached, double elapsedSeconds) const
{
    const auto &elite = static_cast<const TGenoTypeMatch &>(population.Elite());
    std::fprintf(out, "seed:         %u (repeat with --seed %u)\n", seed, seed);
    std::fprintf(out, "generations:  %d of at most %d\n", generationsRun, options.generations);
    std::fprintf(out, "goal:         %s (best fitness %s %.2f)\n", goalReached ? "reached" : "not reached",
                 goalReached ? ">=" : "<", StopFitness);
    std::fprintf(out, "best fitness: %.17g\n", elite.Fitness());
    std::fprintf(out, "placement:    x %d, y %d, scale %.17g, angle %.17g degrees\n", elite.FPosX, elite.FPosY,
                 elite.FScale, elite.FAngle);
    std::fprintf(out, "elapsed:      %.3f s\n", elapsedSeconds);
}

void CliRunner::warn(const std::string &message) const
{
    std::fprintf(stderr, "gamatch-cli: %s\n", message.c_str());
}

int CliRunner::fail(const std::string &message) const
{
    std::fprintf(stderr, "gamatch-cli: %s\n", message.c_str());
    return ExitFileError;
}
