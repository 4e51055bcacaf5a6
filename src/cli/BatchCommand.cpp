#include "BatchCommand.h"

#include "OutputFiles.h"

#include "BatchPlan.h"
#include "BatchReport.h"
#include "BatchRunner.h"
#include "BatchSummary.h"
#include "CliRunner.h"
#include "JudgeAgain.h"
#include "ProgressBar.h"
#include "RedrawnLine.h"
#include "ResultsCsv.h"
#include "ResultsFile.h"
#include "StopSignals.h"
#include "Statistics.h"
#include "WholeFile.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QJsonDocument>

#include <algorithm>
#include <cstdio>
#include <memory>

#include <sys/stat.h>

namespace {

void complain(const std::string &message)
{
    std::fprintf(stderr, "gamatch-cli: %s\n", message.c_str());
}

// An output written whole after the work. A file, or a name still to be
// created, is replaced in one step, so that a kill or a crash leaves its
// earlier content; a device or a pipe is opened before the work, so that a
// bad one costs no run, and written in place.
class FinalOutput {
public:
    FinalOutput(const char *option, const std::string &path)
        : label(optionFileLabel(option, path))
        , path(path)
    {
        if (path.empty())
            return;
        std::string error;
        inPlace = isWrittenInPlace(path);
        if (inPlace)
            device = openForWriting(path, error);
        else
            error = replaceableCheck(path);
        if (!error.empty())
            problem = label + ": " + error;
    }
    ~FinalOutput()
    {
        if (device != nullptr)
            std::fclose(device);
    }
    FinalOutput(const FinalOutput &) = delete;
    FinalOutput &operator=(const FinalOutput &) = delete;

    bool wanted() const { return !path.empty(); }
    bool replaced() const { return wanted() && !inPlace; }
    bool written() const { return done; }
    const std::string &name() const { return path; }
    const std::string &error() const { return problem; }

    // Writes (and closes a device); false with error() set when anything was lost.
    bool write(const std::string &bytes)
    {
        const std::string error = device != nullptr ? writeAndClose(device, bytes) : replaceWholeFile(path, bytes);
        device = nullptr;
        if (!error.empty())
            problem = label + ": " + error;
        done = error.empty();
        return done;
    }

private:
    std::string label;
    std::string path;
    bool inPlace = false;
    std::FILE *device = nullptr;
    std::string problem;
    bool done = false;
};

// Reports the first output that could not be opened; false then.
bool opened(std::initializer_list<const FinalOutput *> outputs)
{
    for (const FinalOutput *output : outputs) {
        if (!output->error().empty()) {
            complain(output->error());
            return false;
        }
    }
    return true;
}

// Every run of a batch as it ends, in the results file's format, beside a
// results file that is only replaced at the end: after a kill it holds the
// runs completed, for merge. Removed once the results file is written.
class ResultsJournal {
public:
    ResultsJournal(const FinalOutput &results, const ResultsLayout &layout)
        : layout(layout)
    {
        if (!results.replaced() || !results.error().empty())
            return;
        label = optionFileLabel("--results", results.name());
        path = followLinks(results.name()) + ".partial";
        const std::string error = journal.create(path, resultsHeader(layout));
        struct stat existing {};
        if (!journal.isOpen() && lstat(path.c_str(), &existing) == 0)
            problem = label + ": the journal " + quotedText(path)
                + " exists, left by a batch that did not end or still runs; merge or remove it first";
        else if (!error.empty())
            problem = label + ": the journal " + quotedText(path) + ": " + error;
    }
    ResultsJournal(const ResultsJournal &) = delete;
    ResultsJournal &operator=(const ResultsJournal &) = delete;

    const std::string &error() const { return problem; }

    // Called by one run's thread at a time. A failure is told at the end:
    // the results file is still written whole.
    void add(const RunRecord &record)
    {
        if (journal.isOpen())
            journal.append(resultsLine(record, layout));
    }

    // Removes the journal once the results file holds its runs; keeps it
    // otherwise, and says where the runs are.
    void close(const FinalOutput &results)
    {
        if (!journal.isOpen())
            return;
        if (results.written()) {
            if (!journal.error().empty())
                complain(label + ": the journal " + quotedText(path) + ": " + journal.error()
                         + " (the results file was written whole)");
            journal.discard();
        } else if (journal.finish().empty()) {
            complain("the runs completed are kept in " + quotedText(path));
        } else {
            complain(label + ": the journal " + quotedText(path) + ": " + journal.error()
                     + "; it keeps the runs written before");
        }
    }

private:
    ResultsLayout layout;
    std::string label;
    std::string path;
    LineJournal journal;
    std::string problem;
};

// QPainter needs a QGuiApplication for its fonts; the command line draws
// off screen, wherever it runs.
void ensureGuiApplication()
{
    if (QCoreApplication::instance() != nullptr)
        return;
    static int argc = 3;
    static char name[] = "gamatch-cli";
    static char platformOption[] = "-platform";
    static char platform[] = "offscreen";
    static char *argv[] = {name, platformOption, platform, nullptr};
    // Its start-up notes (no runtime directory, and the like) are no concern of a user who asked for a chart.
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    static QGuiApplication application(argc, argv);
    qInstallMessageHandler(previous);
}

// Writes what every batch and merge ends with: the results file, the
// report, and the summary on standard output.
int finishOutputs(const CliOptions &options, const std::vector<RunRecord> &records, int planned,
                  const ResultsLayout &layout, FinalOutput &results, FinalOutput &report)
{
    if (results.wanted()) {
        std::string text = resultsHeader(layout) + '\n';
        for (const RunRecord &record : records)
            text += resultsLine(record, layout) + '\n';
        if (!results.write(text)) {
            complain(results.error());
            return ExitFileError;
        }
    }
    if (report.wanted()) {
        ensureGuiApplication();
        const ReportResult drawn = drawReport(records, options.reportPath);
        if (!drawn.error.empty()) {
            complain(optionFileLabel("--report", options.reportPath) + ": " + drawn.error);
            return ExitFileError;
        }
        if (!report.write(drawn.bytes.toStdString())) {
            complain(report.error());
            return ExitFileError;
        }
    }
    const std::vector<SettingSummary> summaries = summarize(records);
    if (options.json)
        std::fprintf(stdout, "%s", QJsonDocument(summaryJson(summaries, planned)).toJson().constData());
    else
        std::fputs(summaryTable(summaries, planned).c_str(), stdout);
    if (std::fflush(stdout) == EOF || std::ferror(stdout)) {
        complain("cannot write the summary to standard output");
        return ExitFileError;
    }
    return ExitSuccess;
}

void stopBatch(void *runner)
{
    static_cast<BatchRunner *>(runner)->requestStop();
}

} // namespace

int runBatchCommand(const CliOptions &options)
{
    if (const OutputCheck outputs = checkOutputs(options); !outputs.message.empty()) {
        complain(outputs.message);
        return outputs.exitCode;
    }
    const CliRunner inputs(options);
    QImage picture;
    QImage templ;
    if (!inputs.loadInputs(picture, templ))
        return ExitFileError;
    const SettingLists lists = options.settingLists();
    std::vector<PlannedRun> plan = planBatch(planSettings(lists), options.batchSeeds());
    if (options.shard)
        plan = shardOf(plan, options.shard->first, options.shard->second);

    FinalOutput results("--results", options.resultsPath);
    FinalOutput report("--report", options.reportPath);
    if (!opened({&results, &report}))
        return ExitFileError;
    ResultsLayout layout;
    // A column for each option given, so that every line says its setting.
    for (std::size_t i = 0; i < SweptOptionCount; ++i)
        layout.given[i] = !lists.given[i].empty();
    // Runs of the correlation judge presence (CorrelationStrategy); every
    // setting has the measure of the base request.
    layout.withPresence =
        options.configuration(picture.width(), picture.height()).measure == FitnessMeasure::Correlation;
    ResultsJournal journal(results, layout);
    if (!journal.error().empty()) {
        complain(journal.error());
        return ExitFileError;
    }

    const RunConditions conditions = options.runConditions();
    BatchRunner runner(picture, templ, conditions, options.jobs.value_or(defaultJobs()));
    StopSignals::setTarget(stopBatch, &runner);
    if (StopSignals::requested())
        runner.requestStop();
    ProgressBar progress(!options.quiet && RedrawnLine::standardErrorIsTerminal());
    const std::vector<RunRecord> records = runner.run(
        plan, [&](int done, int total) { progress.update(done, total); },
        [&](const RunRecord &record) { journal.add(record); });
    StopSignals::setTarget(nullptr, nullptr);
    progress.finish();

    const int status = finishOutputs(options, records, static_cast<int>(plan.size()), layout, results, report);
    journal.close(results);
    if (status != ExitSuccess)
        return status;
    if (StopSignals::received() != 0) {
        complain("interrupted: " + std::to_string(records.size()) + " of " + std::to_string(plan.size())
                 + " runs completed and written");
        return StopSignals::exitCode();
    }
    return ExitSuccess;
}

int runMergeCommand(const CliOptions &options)
{
    if (const OutputCheck outputs = checkOutputs(options); !outputs.message.empty()) {
        complain(outputs.message);
        return outputs.exitCode;
    }
    std::vector<RunRecord> records;
    for (const std::string &path : options.mergeFiles) {
        ResultsReadResult read = readResultsFile(path);
        if (!read.error.empty()) {
            complain("merge: " + quotedText(path) + ": " + read.error);
            return ExitFileError;
        }
        records.insert(records.end(), read.records.begin(), read.records.end());
    }
    std::stable_sort(records.begin(), records.end(), runOrder);
    for (std::size_t i = 1; i < records.size(); ++i) {
        if (!runOrder(records[i - 1], records[i])) {
            complain("merge: the run of seed " + std::to_string(records[i].seed) + " with "
                     + settingLabel(records[i].setting, {}) + " appears twice; were shards merged twice?");
            return ExitFileError;
        }
    }
    if (options.truth || options.truthAbsent || options.toleranceGiven) {
        Judgement judgement{options.truth, options.truthAbsent, std::nullopt};
        if (options.toleranceGiven)
            judgement.tolerance = options.tolerance;
        if (const std::string error = judgeAgain(records, judgement); !error.empty()) {
            complain("merge: " + error);
            return ExitUsageError;
        }
    }
    FinalOutput results("--results", options.resultsPath);
    FinalOutput report("--report", options.reportPath);
    if (!opened({&results, &report}))
        return ExitFileError;
    // The outputs are written whole even when a signal comes now.
    StopSignals::beginWork();
    const int status = finishOutputs(options, records, static_cast<int>(records.size()), resultsLayoutOf(records),
                                     results, report);
    if (status == ExitSuccess && StopSignals::received() != 0) {
        complain("interrupted: the merged results were written in full");
        return StopSignals::exitCode();
    }
    return status;
}
