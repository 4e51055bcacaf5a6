#include "BatchRunner.h"

#include "PreparedPictures.h"
#include "SearchEngine.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>
#include <thread>

#include <pthread.h>
#include <signal.h>
#include <time.h>

double threadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

namespace {

// What the run on `engine` has spent since `cpuStart`.
RunCost spentSince(const SearchEngine &engine, double cpuStart)
{
    return {engine.evaluations(), threadCpuSeconds() - cpuStart};
}

class TrackedRun : public SearchObserver {
public:
    TrackedRun(RunTracker &tracker, const SearchEngine &engine, double cpuStart, SearchObserver *watcher,
               const std::atomic<bool> *stop)
        : tracker(tracker)
        , engine(engine)
        , cpuStart(cpuStart)
        , watcher(watcher)
        , stop(stop)
    {
    }

    void beforeGeneration(SearchSettings &settings) override
    {
        if (watcher != nullptr)
            watcher->beforeGeneration(settings);
    }

    bool afterGeneration(int generation, bool goalReached, const TPopulation &population) override
    {
        tracker.observe(generation, population, [this] { return spentSince(engine, cpuStart); });
        if (watcher != nullptr && !watcher->afterGeneration(generation, goalReached, population))
            return false;
        // Also read here: a request made just before run() began is forgotten by it.
        return stop == nullptr || !stop->load();
    }

    void afterRestart(const RestartNote &note) override
    {
        if (watcher != nullptr)
            watcher->afterRestart(note);
    }

private:
    RunTracker &tracker;
    const SearchEngine &engine;
    double cpuStart;
    SearchObserver *watcher;
    const std::atomic<bool> *stop;
};

// What the workers of one run() report, under its mutex.
struct RunTally {
    std::mutex mutex;
    std::condition_variable finished;
    int done = 0;
    int running = 0;
};

// Until every worker has ended, with the progress about ten times a second.
void waitForWorkers(RunTally &tally, int total, const BatchRunner::Progress &progress)
{
    std::unique_lock lock(tally.mutex);
    while (tally.running > 0) {
        tally.finished.wait_for(lock, std::chrono::milliseconds(100));
        if (progress) {
            const int shown = tally.done;
            lock.unlock();
            progress(shown, total);
            lock.lock();
        }
    }
}

std::vector<RunRecord> inPlanOrder(std::vector<std::optional<RunRecord>> &byIndex)
{
    std::vector<RunRecord> records;
    for (std::optional<RunRecord> &slot : byIndex) {
        if (slot)
            records.push_back(std::move(*slot));
    }
    return records;
}

} // namespace

RunRecord runSeed(SearchEngine &engine, const PlannedRun &run, const RunConditions &conditions,
                  SearchObserver *watcher, const std::atomic<bool> *stop, bool *stopped)
{
    const double cpuStart = threadCpuSeconds();
    const auto wallStart = std::chrono::steady_clock::now();
    const TEvalFitness &pictures = engine.evaluator();
    const SearchConfiguration configuration =
        resolveSetting(conditions.request, run.setting, pictures.FPictureWidth, pictures.FPictureHeight)
            .configuration;
    // Only when it differs: a new configuration makes a new strategy, which
    // measures the chance background again.
    if (!(engine.configuration() == configuration))
        engine.configure(configuration);
    const SearchSettings &settings = configuration.run;
    // As a new engine would: the run of a seed is the same wherever the engine ran before.
    engine.reseedAsNew(run.seed);
    // Its long steps, the first population's screen among them, end at once on a stop.
    engine.watchStop(stop);
    engine.start(settings.populationSize);
    RunTracker tracker(engine.evaluator(), conditions);
    TrackedRun observer(tracker, engine, cpuStart, watcher, stop);
    SearchOutcome outcome;
    if (observer.afterGeneration(0, engine.goalReached(settings.stopFitness), engine.population()))
        outcome = engine.run(settings, observer);
    else
        outcome.stopped = true;
    engine.watchStop(nullptr);
    RunRecord record = tracker.finish(run.setting, run.seed, outcome, engine, spentSince(engine, cpuStart));
    record.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    if (stopped != nullptr)
        *stopped = outcome.stopped;
    return record;
}

struct BatchRunner::Worker {
    SearchEngine engine;
    // The setting the engine is set up for; none before its first run.
    std::optional<RunSetting> setFor;
};

BatchRunner::BatchRunner(const QImage &picture, const QImage &templ, const RunConditions &conditions, int jobs)
    : conditions(conditions)
    , jobs(std::max(1, jobs))
    , picture(picture)
    , templ(templ)
{
}

BatchRunner::~BatchRunner() = default;

void BatchRunner::prepareSettings(const std::vector<PlannedRun> &plan)
{
    for (const PlannedRun &run : plan) {
        if (searches.contains(run.setting))
            continue;
        // Each costs a second or more of CPU for a large template.
        if (stop)
            return;
        SettingSearch search;
        search.configuration =
            resolveSetting(conditions.request, run.setting, picture.width(), picture.height()).configuration;
        const auto serving = std::find_if(prepared.begin(), prepared.end(), [&](const auto &pictures) {
            return pictures->serves(search.configuration);
        });
        search.pictures = static_cast<std::size_t>(serving - prepared.begin());
        if (serving == prepared.end())
            prepared.push_back(std::make_shared<const PreparedPictures>(picture, templ, search.configuration));
        searches.emplace(run.setting, search);
    }
}

void BatchRunner::setUp(Worker &worker, const RunSetting &setting) const
{
    if (worker.setFor == setting)
        return;
    const SettingSearch &search = searches.at(setting);
    const std::shared_ptr<const PreparedPictures> &pictures = prepared[search.pictures];
    if (worker.engine.sharedPictures() != pictures)
        worker.engine.sharePictures(pictures);
    worker.engine.configure(search.configuration);
    worker.setFor = setting;
}

void BatchRunner::makeWorkers(const std::vector<PlannedRun> &plan, int threads)
{
    // Every engine is set up here, on one thread, for the plan's first
    // setting, so that the copies of QImage's handles are made here; a
    // worker takes other pictures only for a setting that needs them.
    while (static_cast<int>(workers.size()) < threads) {
        workers.push_back(std::make_unique<Worker>());
        if (!plan.empty())
            setUp(*workers.back(), plan.front().setting);
    }
}

void BatchRunner::requestStop()
{
    // Only the flag: the engines may still be in the making, and every run
    // reads the flag after each generation (TrackedRun).
    stop = true;
}

std::vector<RunRecord> BatchRunner::run(const std::vector<PlannedRun> &plan, const Progress &progress,
                                        const Completed &completed)
{
    const int total = static_cast<int>(plan.size());
    std::vector<std::optional<RunRecord>> byIndex(plan.size());
    std::atomic<int> next = 0;
    RunTally tally;
    std::atomic<bool> outOfMemory = false;
    auto work = [&](Worker &worker) {
        // Out of memory on one thread ends them all, and the caller hears
        // of it on its own thread, where it can still say so.
        try {
            for (int index = next++; index < total && !stop; index = next++) {
                bool stopped = false;
                const PlannedRun &planned = plan[static_cast<std::size_t>(index)];
                setUp(worker, planned.setting);
                RunRecord record = runSeed(worker.engine, planned, conditions, nullptr, &stop, &stopped);
                std::lock_guard lock(tally.mutex);
                if (!stopped) {
                    if (completed)
                        completed(record);
                    byIndex[static_cast<std::size_t>(index)] = std::move(record);
                }
                ++tally.done;
                tally.finished.notify_all();
            }
        } catch (const std::bad_alloc &) {
            outOfMemory = true;
            stop = true;
        }
        std::lock_guard lock(tally.mutex);
        --tally.running;
        tally.finished.notify_all();
    };

    const int threads = std::min(jobs, std::max(1, total));
    prepareSettings(plan);
    // Stopped while the pictures were prepared: no run starts.
    if (stop) {
        if (progress)
            progress(0, total);
        return {};
    }
    makeWorkers(plan, threads);
    tally.running = threads;
    std::vector<std::thread> pool =
        startWorkers(threads, [&](int i) { work(*workers[static_cast<std::size_t>(i)]); });
    started = static_cast<int>(pool.size());
    {
        // Only the threads started count, and without one the plan runs
        // here, without progress.
        std::lock_guard lock(tally.mutex);
        const int endedAlready = threads - tally.running;
        tally.running = std::max(started, 1) - endedAlready;
    }
    if (started == 0)
        work(*workers.front());
    waitForWorkers(tally, total, progress);
    for (std::thread &thread : pool)
        thread.join();
    if (outOfMemory)
        throw std::bad_alloc();
    if (progress)
        progress(tally.done, total);
    return inPlanOrder(byIndex);
}

std::vector<std::thread> startWorkers(int count, const std::function<void(int)> &work)
{
    sigset_t blocked;
    sigset_t previous;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGINT);
    sigaddset(&blocked, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &blocked, &previous);
    std::vector<std::thread> pool;
    // A thread the system cannot start (no memory for its stack) leaves
    // the work to those that did start.
    try {
        for (int i = 0; i < count; ++i)
            pool.emplace_back(work, i);
    } catch (const std::system_error &) {
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return pool;
}

int defaultJobs()
{
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}
