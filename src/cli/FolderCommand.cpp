#include "FolderCommand.h"

#include "BatchRunner.h"
#include "CliRunner.h"
#include "FolderOutputs.h"
#include "FolderRunner.h"
#include "ImageFile.h"
#include "InputNotes.h"
#include "OutputFiles.h"
#include "PictureList.h"
#include "ProgressBar.h"
#include "SimpleGaCore.h"
#include "StopSignals.h"
#include "StoredPictures.h"

#include <QJsonDocument>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iterator>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A results file of many pictures holds about 200 bytes a row.
constexpr long long MaxFolderResultsBytes = 1LL << 30;

void tell(const std::string &message)
{
    std::fprintf(stderr, "gamatch-cli: %s\n", message.c_str());
}

// The numbers below the highest that no part holds, as words; empty when
// none is missing. `results` are sorted by number, each number once. The
// parts cannot tell how many pictures followed the highest.
std::string missingPicturesNote(const std::vector<PictureResult> &results)
{
    constexpr std::size_t Named = 5;
    std::vector<std::size_t> missing;
    std::size_t expected = 1;
    for (const PictureResult &result : results) {
        for (; expected < result.number; ++expected)
            missing.push_back(expected);
        expected = result.number + 1;
    }
    if (missing.empty())
        return {};
    std::string numbers;
    for (std::size_t i = 0; i < std::min(missing.size(), Named); ++i)
        numbers += (i == 0 ? "" : i + 1 == missing.size() ? " or " : ", ") + std::to_string(missing[i]);
    if (missing.size() > Named)
        numbers += " or " + std::to_string(missing.size() - Named) + " others";
    return "merge: no picture numbered " + numbers + ", of 1 to " + std::to_string(results.back().number)
        + "; is a shard left out?";
}

void stopFolder(void *runner)
{
    static_cast<FolderRunner *>(runner)->requestStop();
}

bool readTemplate(const CliOptions &options, QImage &templ)
{
    templ = StoredTemplate();
    if (options.templatePath.empty())
        return true;
    ImageFileResult read = readImageFile(options.templatePath, ImageRole::Template);
    if (!read.error.empty()) {
        tell(optionFileLabel("--template", options.templatePath) + ": " + read.error);
        return false;
    }
    if (!read.warning.empty())
        tell(optionFileLabel("--template", options.templatePath) + ": decoded despite a warning: " + read.warning);
    templ = std::move(read.image);
    // A picture of the template's own size: only what the template itself may hold is told, once.
    for (const std::string &warning : inputWarnings(options, QImage(templ.size(), QImage::Format_Grayscale8), templ))
        tell(warning);
    return true;
}

// The results file written whole at the end, or in place on a device or a pipe.
bool writeResults(const std::string &path, const std::vector<PictureResult> &results)
{
    std::string text = std::string(FolderResultsHeader) + '\n';
    for (const PictureResult &result : results)
        text += folderResultsRows(result) + '\n';
    const std::string error = isWrittenInPlace(path) ? writeWholeFile(path, text) : replaceWholeFile(path, text);
    if (!error.empty())
        tell(optionFileLabel("--results", path) + ": " + error);
    return error.empty();
}

bool printLine(const std::string &line)
{
    std::fputs((line + '\n').c_str(), stdout);
    return std::fflush(stdout) != EOF && !std::ferror(stdout);
}

// Every picture's outputs after its search: the annotated picture, then the
// journal, so that a row in the journal means everything of it is written.
FolderRunner::Finished pictureOutputs(const CliOptions &options, const std::vector<std::string> &annotations,
                                      FolderJournal &journal)
{
    return [&options, &annotations, &journal](PictureRun &run, const SearchEngine &engine) {
        if (!options.annotatePath.empty() && run.result.searched()) {
            const std::string &path = annotations[run.result.number - 1];
            if (const std::string error = writeAnnotatedPicture(engine, options.given(SweptOption::Instances), path);
                !error.empty())
                run.outputError = optionFileLabel("--annotate", path) + ": " + error;
        }
        journal.add(run.result);
    };
}

struct FolderWork {
    std::vector<std::string> pictures;
    std::vector<NumberedPicture> share;
    std::vector<std::string> annotations;
};

// Lists the pictures and checks the outputs against them; the exit code.
int prepareWork(const CliOptions &options, FolderWork &work)
{
    if (const OutputCheck outputs = checkOutputs(options); !outputs.message.empty()) {
        tell(outputs.message);
        return outputs.exitCode;
    }
    PictureListResult listed = listPictures(options.picturePaths, options.pictureListPath);
    if (!listed.error.empty()) {
        tell(listed.error);
        return ExitFileError;
    }
    work.pictures = std::move(listed.pictures);
    const auto [shard, shards] = options.shard.value_or(std::pair{1, 1});
    work.share = pictureShard(work.pictures, shard, shards);
    std::vector<std::string> inputs = work.pictures;
    inputs.push_back(options.templatePath);
    inputs.push_back(options.pictureListPath);
    if (!options.resultsPath.empty() && !outputOverInput({options.resultsPath}, inputs).empty()) {
        tell(optionFileLabel("--results", options.resultsPath) + ": is an input, a picture or the list of them");
        return ExitUsageError;
    }
    if (options.annotatePath.empty())
        return ExitSuccess;
    work.annotations = annotationPaths(work.pictures, options.annotatePath);
    std::string message;
    const int status = prepareAnnotationFolder(options.annotatePath, work.annotations, inputs, message);
    if (status != ExitSuccess)
        tell(message);
    return status;
}

// A picture's line: of JSON with --json, of text otherwise.
std::string pictureOutputLine(const PictureRun &run, const CliOptions &options)
{
    if (!options.json)
        return pictureLine(run.result, options.given(SweptOption::Instances))
            + (run.rangeNote.empty() ? "" : "; " + run.rangeNote);
    const QJsonObject unread{{"picture", QString::fromStdString(run.result.picture)},
                             {"number", static_cast<qint64>(run.result.number)},
                             {"error", QString::fromStdString(run.result.error)}};
    return QJsonDocument(run.result.searched() ? run.summary : unread).toJson(QJsonDocument::Compact).toStdString();
}

// What the pictures' search showed: each picture's result in order, the
// first failure to write a picture's own output, and whether every line
// reached standard output.
struct FolderShown {
    std::vector<PictureResult> results;
    std::string outputError;
    bool printed = true;
    double wallSeconds = 0.0;
};

FolderShown searchPictures(const CliOptions &options, const FolderWork &work, const QImage &templ,
                           std::uint32_t seed, FolderJournal &journal)
{
    FolderRunner runner(options, templ, seed, options.jobs.value_or(defaultJobs()));
    StopSignals::setTarget(stopFolder, &runner);
    if (StopSignals::requested())
        runner.requestStop();
    ProgressBar progress(!options.quiet && RedrawnLine::standardErrorIsTerminal(), "pictures");
    FolderShown shown;
    const auto started = std::chrono::steady_clock::now();
    runner.run(
        work.share, pictureOutputs(options, work.annotations, journal),
        [&](const PictureRun &run) {
            progress.finish();
            if (!run.warning.empty())
                tell(optionFileLabel("--picture", run.result.picture) + ": decoded despite a warning: " + run.warning);
            shown.printed = printLine(pictureOutputLine(run, options)) && shown.printed;
            if (shown.outputError.empty())
                shown.outputError = run.outputError;
            shown.results.push_back(run.result);
        },
        [&](int done, int total) { progress.update(done, total); });
    StopSignals::setTarget(nullptr, nullptr);
    progress.finish();
    shown.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return shown;
}

// Writes the results and the summary; the exit code of the whole run.
int finishFolderRun(const CliOptions &options, FolderShown &shown, int planned, std::uint32_t seed,
                    FolderJournal &journal)
{
    const bool resultsWritten = !options.resultsPath.empty() && writeResults(options.resultsPath, shown.results);
    journal.close(resultsWritten);
    const FolderTally counts = tally(shown.results);
    const std::string summary = folderSummaryText(counts, planned, shown.wallSeconds);
    if (options.json)
        std::fputs(summary.c_str(), stderr);
    else
        shown.printed = printLine(summary + "seed:         " + std::to_string(seed) + " (repeat with --seed "
                                  + std::to_string(seed) + ")")
            && shown.printed;
    if (!shown.outputError.empty())
        tell(shown.outputError);
    if (!shown.printed)
        tell("cannot write the lines to standard output");
    if (!shown.printed || !shown.outputError.empty() || (!options.resultsPath.empty() && !resultsWritten))
        return ExitFileError;
    if (StopSignals::received() != 0) {
        tell("interrupted: " + std::to_string(shown.results.size()) + " of " + std::to_string(planned)
             + " pictures finished and written");
        return StopSignals::exitCode();
    }
    return counts.unread.empty() ? ExitSuccess : ExitSomePicturesUnread;
}

} // namespace

int runFolderCommand(const CliOptions &options)
{
    FolderWork work;
    if (const int status = prepareWork(options, work); status != ExitSuccess)
        return status;
    QImage templ;
    if (!readTemplate(options, templ))
        return ExitFileError;
    // A device or a pipe is written once at the end, with no journal beside it.
    FolderJournal journal;
    if (!options.resultsPath.empty() && !isWrittenInPlace(options.resultsPath)) {
        if (const std::string error = journal.open(options.resultsPath); !error.empty()) {
            tell(error);
            return ExitFileError;
        }
    }
    // One seed for every picture, so that each picture's answer is the one
    // `--picture P --seed S` gives on its own.
    const std::uint32_t seed = options.seed ? *options.seed : TickCount();
    if (!options.seed)
        tell("seed " + std::to_string(seed) + " for every picture (repeat with --seed " + std::to_string(seed) + ")");
    FolderShown shown = searchPictures(options, work, templ, seed, journal);
    return finishFolderRun(options, shown, static_cast<int>(work.share.size()), seed, journal);
}

bool isFolderResultsFile(const std::string &path)
{
    // The header alone tells; a file that cannot be read is for merge to report.
    const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0)
        return false;
    std::string start(std::string_view(FolderResultsHeader).size() + 1, '\0');
    struct stat status {};
    const ssize_t got = fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode)
        ? pread(descriptor, start.data(), start.size(), 0)
        : -1;
    close(descriptor);
    start.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    return isFolderResultsText(start);
}

int runFolderMerge(const CliOptions &options)
{
    if (const OutputCheck outputs = checkOutputs(options); !outputs.message.empty()) {
        tell(outputs.message);
        return outputs.exitCode;
    }
    if (options.truth || options.truthAbsent || options.toleranceGiven || !options.reportPath.empty()) {
        tell("merge: --truth, --tolerance and --report are for a batch's results, not for many pictures");
        return ExitUsageError;
    }
    std::vector<PictureResult> results;
    for (const std::string &path : options.mergeFiles) {
        std::string text;
        std::string error = readWholeText(path, MaxFolderResultsBytes, text);
        FolderResultsRead read;
        if (error.empty() && !(read = parseFolderResults(text)).error.empty())
            error = read.error;
        if (!error.empty()) {
            tell("merge: " + quotedText(path) + ": " + error);
            return ExitFileError;
        }
        std::move(read.pictures.begin(), read.pictures.end(), std::back_inserter(results));
    }
    const auto byNumber = [](const PictureResult &a, const PictureResult &b) { return a.number < b.number; };
    std::stable_sort(results.begin(), results.end(), byNumber);
    for (std::size_t i = 1; i < results.size(); ++i) {
        if (results[i - 1].number == results[i].number) {
            tell("merge: picture " + std::to_string(results[i].number) + " (" + quotedText(results[i].picture)
                     + ") appears twice; were shards merged twice?");
            return ExitFileError;
        }
    }
    if (const std::string note = missingPicturesNote(results); !note.empty())
        tell(note);
    // The outputs are written whole even when a signal comes now.
    StopSignals::beginWork();
    if (!options.resultsPath.empty() && !writeResults(options.resultsPath, results))
        return ExitFileError;
    const FolderTally counts = tally(results);
    const std::string summary = options.json
        ? QJsonDocument(folderSummaryJson(counts, counts.pictures)).toJson(QJsonDocument::Compact).toStdString()
        : folderSummaryText(counts, counts.pictures, 0.0);
    if (!printLine(summary.back() == '\n' ? summary.substr(0, summary.size() - 1) : summary)) {
        tell("cannot write the summary to standard output");
        return ExitFileError;
    }
    return counts.unread.empty() ? ExitSuccess : ExitSomePicturesUnread;
}
