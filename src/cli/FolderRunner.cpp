#include "FolderRunner.h"

#include "BatchRunner.h"
#include "ImageFile.h"
#include "RangeLimits.h"
#include "RunSummaryJson.h"
#include "SearchEngine.h"

#include <QJsonValue>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// Reading an image captures standard error for the decoders' words and
// installs a process-wide message handler: one reader at a time, and no
// other writer to standard error meanwhile.
std::mutex &standardErrorLock()
{
    static std::mutex lock;
    return lock;
}

std::vector<FoundInstance> foundInstances(const SearchEngine &engine)
{
    const TEvalFitness &evaluator = engine.evaluator();
    std::vector<FoundInstance> found;
    for (const SearchAnswer &answer : engine.instances()) {
        FoundInstance instance{placementOf(answer.placement, evaluator.FTemplateWidth, evaluator.FTemplateHeight),
                               answer.fitness, std::nullopt};
        if (answer.presence)
            instance.presence = RunPresence{answer.presence->present, answer.presence->confidence};
        found.push_back(instance);
    }
    return found;
}

// The single run's summary, named and numbered, so that the two cannot differ.
QJsonObject pictureSummary(const PictureRun &run, const RunRecord &record, const SearchEngine &engine,
                           const QImage &picture, const QImage &templ)
{
    const TEvalFitness &evaluator = engine.evaluator();
    const SingleRunFacts facts{.configuration = engine.configuration(),
                               .instances = engine.instances(),
                               .listInstances = true,
                               .templateWidth = evaluator.FTemplateWidth,
                               .templateHeight = evaluator.FTemplateHeight,
                               .pictureGray = grayConversionNote(picture, engine.configuration().correlation.colour),
                               .templateGray = grayConversionNote(templ, engine.configuration().correlation.colour),
                               .restartsMade = record.restartsRun};
    QJsonObject summary = singleRunJson(record, facts);
    summary["picture"] = QString::fromStdString(run.result.picture);
    summary["number"] = static_cast<qint64>(run.result.number);
    return summary;
}

} // namespace

FolderRunner::FolderRunner(const CliOptions &options, const QImage &templ, std::uint32_t seed, int jobs)
    : options(options)
    , templ(templ)
    , seed(seed)
    , jobs(std::max(1, jobs))
{
}

std::optional<PictureRun> FolderRunner::searchOne(SearchEngine &engine, const NumberedPicture &picture) const
{
    PictureRun run;
    run.result.number = picture.number;
    run.result.picture = picture.path;
    const double cpuStart = threadCpuSeconds();
    ImageFileResult read;
    if (read.error = notReadable(picture.path); read.error.empty()) {
        const std::lock_guard lock(standardErrorLock());
        read = readImageFile(picture.path, ImageRole::Picture);
    }
    run.warning = read.warning;
    if (!read.error.empty()) {
        run.result.error = read.error;
        run.result.cpuSeconds = threadCpuSeconds() - cpuStart;
        return run;
    }
    engine.setPictures(read.image, templ);
    engine.configure(options.configuration(read.image.width(), read.image.height()));
    RunConditions conditions;
    conditions.request = options.baseRequest();
    bool stopped = false;
    const RunRecord record = runSeed(engine, {options.firstSetting(), seed}, conditions, nullptr, &stop, &stopped);
    if (stopped)
        return std::nullopt;
    run.result.seed = record.seed;
    run.result.generations = record.generations;
    run.result.instances = foundInstances(engine);
    run.result.cpuSeconds = threadCpuSeconds() - cpuStart;
    run.result.wallSeconds = record.wallSeconds;
    run.summary = pictureSummary(run, record, engine, read.image, templ);
    run.rangeNote = rangeLimitNote(rangeEndsReached(engine.answer(), engine.configuration()),
                                   engine.configuration().poses);
    return run;
}

int FolderRunner::run(const std::vector<NumberedPicture> &pictures, const Finished &finished, const Shown &shown,
                      const Progress &progress)
{
    const int total = static_cast<int>(pictures.size());
    std::vector<std::optional<PictureRun>> finishedRuns(pictures.size());
    std::vector<bool> leftOut(pictures.size(), false);
    std::atomic<int> next = 0;
    std::mutex mutex;
    std::condition_variable changed;
    int done = 0;
    int running = 0;

    auto work = [&] {
        SearchEngine engine;
        for (int index = next++; index < total && !stop; index = next++) {
            std::optional<PictureRun> run = searchOne(engine, pictures[static_cast<std::size_t>(index)]);
            if (run && finished)
                finished(*run, engine);
            const std::lock_guard lock(mutex);
            leftOut[static_cast<std::size_t>(index)] = !run;
            finishedRuns[static_cast<std::size_t>(index)] = std::move(run);
            ++done;
            changed.notify_all();
        }
        const std::lock_guard lock(mutex);
        --running;
        changed.notify_all();
    };

    const int threads = std::min(jobs, std::max(1, total));
    running = threads;
    std::vector<std::thread> pool = startWorkers(threads, [&](int) { work(); });
    {
        // A thread the system could not start leaves its pictures to the
        // others, or, without any, to this thread.
        const std::lock_guard lock(mutex);
        running -= threads - static_cast<int>(pool.size());
        if (pool.empty())
            running = 1;
    }
    if (pool.empty())
        work();

    std::size_t nextShown = 0;
    int finishedCount = 0;
    std::unique_lock lock(mutex);
    for (bool last = false; !last;) {
        last = running == 0;
        if (!last)
            changed.wait_for(lock, std::chrono::milliseconds(100));
        std::vector<PictureRun> ready;
        for (; nextShown < finishedRuns.size() && (finishedRuns[nextShown] || leftOut[nextShown]); ++nextShown)
            if (finishedRuns[nextShown])
                ready.push_back(std::move(*finishedRuns[nextShown]));
        const int shownDone = done;
        lock.unlock();
        {
            const std::lock_guard writing(standardErrorLock());
            for (const PictureRun &run : ready)
                shown(run);
            if (progress)
                progress(shownDone, total);
        }
        finishedCount += static_cast<int>(ready.size());
        lock.lock();
    }
    lock.unlock();
    for (std::thread &thread : pool)
        thread.join();
    return finishedCount;
}
