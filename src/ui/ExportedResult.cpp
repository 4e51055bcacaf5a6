#include "ExportedResult.h"

#include "RunSummaryJson.h"

QJsonObject exportedResult(const SearchEngine &search, const WindowRuns &runs, ClockSeed seed,
                           const ExportNotes &notes)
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

    record.answerSettled = runs.lastOutcome.answerSettled;

    // The command line's summary of the same run: its JSON comes from the same function.
    SingleRunFacts facts;
    facts.configuration = search.configuration();
    facts.configuration.run.generations = runs.maxGenerations;
    facts.instances = search.instances();
    facts.listInstances = notes.listInstances;
    facts.templateWidth = evaluator.FTemplateWidth;
    facts.templateHeight = evaluator.FTemplateHeight;
    // Worded as the command line words it, for what the search read.
    const bool colourRead = facts.configuration.correlation.colour;
    facts.pictureGray = grayConversionNote(notes.pictureColour, colourRead);
    facts.templateGray = grayConversionNote(notes.templateColour, colourRead);
    facts.restartsMade = runs.lastOutcome.restartsRun;
    // A stop asked for with Esc, as a signal stops the command line.
    facts.interrupted = runs.lastOutcome.stopped;
    QJsonObject summary = singleRunJson(record, facts);
    if (seed.dayNumber != 0)
        summary["seed"] = seedText(seed);
    return summary;
}
