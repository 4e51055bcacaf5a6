// The CSV trace of a search: a header line, then one line per generation
// with the elite's fitness and placement and the population's mean fitness.
#pragma once

#include "SearchAnswer.h"
#include "SearchConfiguration.h"

#include <cstdio>
#include <optional>
#include <string>

class TPopulation;

inline constexpr const char *TraceHeader = "generation,best_fitness,mean_fitness,x,y,scale,angle";
// The trace of a search with other components says what its columns hold:
// the fitness measure, the shift of the template's top-left corner in real
// pixels, and the angle signed in degrees.
inline constexpr const char *SadTraceHeader =
    "generation,best_fitness_sad,mean_fitness_sad,shift_x_px,shift_y_px,scale,angle_signed_deg";

// TraceHeader for the exact search, else the header naming the measure. The
// correlation's columns are named half_ncc_plus_half, with "corner_tolerant_"
// before ncc when it allows for corner occlusion, and with "shrunk_" before
// it all when the pyramid takes it on the shrunk pictures (the placement
// stays in the picture's own pixels). A search that restarts adds the
// restart column last.
std::string traceHeaderFor(const SearchConfiguration &configuration);
// Whether the trace of `configuration` has the restart column: the restarts
// made before the line's population (0 for the first), so that a reader can
// tell the populations apart; empty on the answer's line, which is finished
// from all of them. Only searches that restart have it, so that every other
// trace stays as it was.
bool traceHasRestartColumn(const SearchConfiguration &configuration);
// `line` with the restart column appended: `restart`, or empty without one.
std::string withRestartColumn(const std::string &line, std::optional<int> restart);

// The line of one generation, without its newline: reals in "%.17g", the mean
// summed over Items(0 .. Count - 1) in index order. The placement is the
// genome's as it stands: whole pixels and the angle in [345, 360) or (0, 15]
// for TGenoTypeMatch, real pixels and a signed angle for FinePlacementGenome.
std::string traceLine(int generation, const TPopulation &population);
// The last line of a search whose answer was finished from all its
// populations (SearchEngine::finishedAnswer): "answer" in place of the
// generation, the answer's fitness, no mean, and its placement.
std::string answerTraceLine(const SearchAnswer &answer);
// The last line of a run a stop cut short: "interrupted" in place of the
// generation and every other field empty, so that no reader takes the lines
// above for a whole run.
inline constexpr const char *InterruptedTraceLine = "interrupted,,,,,,";

class TraceWriter {
public:
    // Opens (creates or truncates) `path` for writing; "-" is standard output.
    // On failure isOpen() is false and error() says why.
    explicit TraceWriter(const std::string &path);
    ~TraceWriter();
    TraceWriter(const TraceWriter &) = delete;
    TraceWriter &operator=(const TraceWriter &) = delete;

    bool isOpen() const { return file != nullptr; }
    // Each write is flushed at once, so a full disk shows at the line it hits
    // and a reader can follow a long run. False once anything was lost.
    // traceHeaderFor(configuration); the lines after it follow its columns.
    bool writeHeader(const SearchConfiguration &configuration);
    // `restart`: the restarts made before this population, for the restart column.
    bool writeGeneration(int generation, const TPopulation &population, int restart = 0);
    // The answer's line, after the last generation (answerTraceLine).
    bool writeAnswer(const SearchAnswer &answer);
    // InterruptedTraceLine, last.
    bool writeInterrupted();
    // Flushes and closes (standard output is flushed only). False when any
    // line was lost; then error() says why.
    bool finish();
    const std::string &error() const { return errorText; }

private:
    bool writeLine(const std::string &line);
    void fail(const char *what, int errorNumber);

    std::FILE *file = nullptr;
    bool ownsFile = false;
    bool restartColumn = false;
    std::string errorText;
};
