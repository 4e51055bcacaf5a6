#include "TraceWriter.h"

#include "PlacedGenoType.h"
#include "SimpleGaCore.h"

#include <cerrno>
#include <cstring>

namespace {

std::string columnsFor(const SearchConfiguration &configuration)
{
    if (configuration.isExact())
        return TraceHeader;
    if (configuration.measure != FitnessMeasure::Correlation)
        return SadTraceHeader;
    const CorrelationComponents &components = configuration.correlation;
    // With both flags set this gives shrunk_half_corner_tolerant_ncc_plus_half.
    const std::string measure = std::string(components.pyramid ? "shrunk_" : "") + "half_"
        + (components.cornerOcclusion ? "corner_tolerant_" : "") + "ncc_plus_half";
    return "generation,best_fitness_" + measure + ",mean_fitness_" + measure
        + ",shift_x_px,shift_y_px,scale,angle_signed_deg";
}

} // namespace

std::string traceHeaderFor(const SearchConfiguration &configuration)
{
    return columnsFor(configuration) + (traceHasRestartColumn(configuration) ? ",restart" : "");
}

bool traceHasRestartColumn(const SearchConfiguration &configuration)
{
    return configuration.restartsAfterStalls();
}

std::string withRestartColumn(const std::string &line, std::optional<int> restart)
{
    // The comma is added even without a value, so the line has as many fields as the header.
    return line + "," + (restart ? std::to_string(*restart) : std::string());
}

std::string traceLine(int generation, const TPopulation &population)
{
    double sum = 0.0;
    for (int i = 0; i < population.Count(); ++i)
        sum += population.Items(i).Fitness();
    // The population must not be empty: a count of 0 would divide by zero.
    const double mean = sum / population.Count();
    // Whole pixels print as integers in "%.17g".
    const ContinuousPlacement p = static_cast<const PlacedGenoType &>(population.Elite()).heldPlacement();
    // A real takes at most 24 characters in "%.17g", so six of them, an 11-character int and six
    // commas make 161.
    char line[256];
    std::snprintf(line, sizeof line, "%d,%.17g,%.17g,%.17g,%.17g,%.17g,%.17g", generation,
                  population.Elite().Fitness(), mean, p.x, p.y, p.scale, p.angleDeg);
    return line;
}

std::string answerTraceLine(const SearchAnswer &answer)
{
    const ContinuousPlacement &p = answer.placement;
    char line[256];
    // The doubled comma leaves the mean empty and keeps the placement under its own columns.
    std::snprintf(line, sizeof line, "answer,%.17g,,%.17g,%.17g,%.17g,%.17g", answer.fitness, p.x, p.y, p.scale,
                  p.angleDeg);
    return line;
}

TraceWriter::TraceWriter(const std::string &path)
{
    // ownsFile stays false here, so standard output is never closed.
    if (path == "-") {
        file = stdout;
        return;
    }
    errno = 0;
    file = std::fopen(path.c_str(), "w");
    if (file == nullptr)
        fail("cannot open for writing", errno);
    else
        ownsFile = true;
}

TraceWriter::~TraceWriter()
{
    if (ownsFile && file != nullptr)
        std::fclose(file);
}

bool TraceWriter::writeHeader(const SearchConfiguration &configuration)
{
    restartColumn = traceHasRestartColumn(configuration);
    return writeLine(traceHeaderFor(configuration));
}

bool TraceWriter::writeGeneration(int generation, const TPopulation &population, int restart)
{
    const std::string line = traceLine(generation, population);
    return writeLine(restartColumn ? withRestartColumn(line, restart) : line);
}

bool TraceWriter::writeAnswer(const SearchAnswer &answer)
{
    const std::string line = answerTraceLine(answer);
    return writeLine(restartColumn ? withRestartColumn(line, std::nullopt) : line);
}

bool TraceWriter::writeInterrupted()
{
    const std::string line = InterruptedTraceLine;
    return writeLine(restartColumn ? withRestartColumn(line, std::nullopt) : line);
}

bool TraceWriter::writeLine(const std::string &line)
{
    if (file == nullptr || !errorText.empty())
        return false;
    errno = 0;
    if (std::fputs(line.c_str(), file) == EOF || std::fputc('\n', file) == EOF || std::fflush(file) == EOF) {
        fail("write failed", errno);
        return false;
    }
    return true;
}

bool TraceWriter::finish()
{
    if (file == nullptr)
        return false;
    errno = 0;
    bool written = std::fflush(file) != EOF && !std::ferror(file);
    // Saved now, because the close below resets errno.
    int errorNumber = errno;
    if (ownsFile) {
        errno = 0;
        // Some file systems report a lost write only when the file is closed.
        if (std::fclose(file) == EOF && written) {
            written = false;
            errorNumber = errno;
        }
        ownsFile = false;
    }
    // Later writes and a second finish() now return false, and the destructor has nothing left to
    // close.
    file = nullptr;
    if (!written && errorText.empty())
        fail("write failed", errorNumber);
    return errorText.empty();
}

void TraceWriter::fail(const char *what, int errorNumber)
{
    errorText = what;
    // An errno still 0 means no reason was given, so none is added.
    if (errorNumber != 0)
        errorText += std::string(" (") + std::strerror(errorNumber) + ")";
}
