#include "ExportedResult.h"

#include "RangeLimit.h"
#include "RunSummaryJson.h"

QJsonObject exportedResult(const SearchEngine &search, const WindowRuns &runs, ClockSeed seed)
{
    RunRecord record;
    record.setting = runs.setting;
    record.seed = seed.tickCount;
    record.generations = runs.generations;
    record.goalReached = runs.lastOutcome.goalReached;
    record.stalled = runs.lastOutcome.stalled;
    const SearchAnswer answer = search.answer();
    record.fitness = answer.fitness;
    const TEvalFitness &evaluator = search.evaluator();
    record.placement = placementOf(answer.placement, evaluator.FTemplateWidth, evaluator.FTemplateHeight);
    record.evaluations = search.evaluations();
    record.cpuSeconds = runs.cpuSeconds;
    record.wallSeconds = runs.wallSeconds;

    SearchSettings settings = search.configuration().run;
    settings.generations = runs.maxGenerations;
    // A stop asked for with Esc, as a signal stops the command line.
    QJsonObject summary = runSummaryJson(record, settings, runs.lastOutcome.stopped);
    addAnswersJson(summary, search.instances(), false, evaluator.FTemplateWidth, evaluator.FTemplateHeight);
    // As the command line's summary: the restarts of the run the answer was finished from.
    if (search.configuration().restartsAfterStalls())
        addRestartsJson(summary, {runs.lastOutcome.restartsRun, search.configuration().restarts,
                                  runs.lastOutcome.answerSettled});
    addPosesJson(summary, search.configuration().poses);
    if (const std::string note = answerRangeLimitNote(search.configuration(), answer.placement); !note.empty())
        summary["range_limit"] = QString::fromStdString(note);
    if (seed.dayNumber != 0)
        summary["seed"] = seedText(seed);
    return summary;
}
