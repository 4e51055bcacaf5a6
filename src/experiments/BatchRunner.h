// Runs the planned runs of a batch on several threads, each with a search
// engine of its own; the pictures and what is derived from them are prepared
// once and shared, read-only, by every engine. Every run depends only on its
// setting and seed, so the records are the same for any number of threads
// and any order of completion, apart from their timing.
#pragma once

#include "BatchPlan.h"
#include "RunTracker.h"

#include <QImage>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <thread>
#include <vector>

class PreparedPictures;
class SearchEngine;
class SearchObserver;

// One run on `engine`, whose pictures are set: configures it for the run's
// setting (resolveSetting) when it is configured otherwise, seeds it as
// new, starts it and runs it to its end. `watcher`, when given, is told of
// generation 0 and of every generation after the record has followed it;
// its false ends the run. `stop`, when set during the run, ends it after the
// current generation, or within its generation or long step at once.
// `*stopped` says whether either ended it early or cut its finish short;
// callers of a batch drop such a record.
RunRecord runSeed(SearchEngine &engine, const PlannedRun &run, const RunConditions &conditions,
                  SearchObserver *watcher = nullptr, const std::atomic<bool> *stop = nullptr,
                  bool *stopped = nullptr);

class BatchRunner {
public:
    // `jobs` bounds the threads (at least one), and no more threads or
    // engines are made than a plan has runs. The settings of every plan
    // must be ones resolveSearch accepts.
    BatchRunner(const QImage &picture, const QImage &templ, const RunConditions &conditions, int jobs);
    ~BatchRunner();
    BatchRunner(const BatchRunner &) = delete;
    BatchRunner &operator=(const BatchRunner &) = delete;

    // Called on the calling thread about ten times a second and once at the
    // end with the runs done so far.
    using Progress = std::function<void(int done, int total)>;

    // Called with each completed run as it ends (never with one left out
    // after requestStop()), on the thread that ran it, one call at a time.
    using Completed = std::function<void(const RunRecord &record)>;

    // Runs the plan; returns the completed runs in plan order. After
    // requestStop() the runs under way end after their current generation
    // and are left out, and no new run starts. Out of memory on any thread
    // stops every run and throws std::bad_alloc here once all have ended;
    // the runs completed before were passed to `completed`.
    std::vector<RunRecord> run(const std::vector<PlannedRun> &plan, const Progress &progress = {},
                               const Completed &completed = {});

    // Safe from a signal handler and from any thread.
    void requestStop();
    bool stopRequested() const { return stop.load(); }

    // The pictures prepared so far, once for each distinct need of the
    // settings run (PreparedPictures::serves), shared by every engine whose
    // setting needs them.
    const std::vector<std::shared_ptr<const PreparedPictures>> &pictures() const { return prepared; }
    // Engines made so far: as many as the largest plan's runs, at most jobs.
    int engines() const { return static_cast<int>(workers.size()); }
    // The threads the last run() could start, fewer than asked when the
    // system could start no more; 0 when the plan ran on the calling thread.
    int threadsStarted() const { return started; }

private:
    struct Worker;
    // What a setting's runs search with.
    struct SettingSearch {
        SearchConfiguration configuration;
        std::size_t pictures = 0; // in `prepared`
    };

    // Resolves each new setting of `plan` and finds or prepares its pictures;
    // after requestStop() no further ones.
    void prepareSettings(const std::vector<PlannedRun> &plan);
    // Gives the worker's engine the pictures and configuration of `setting`
    // unless it has them.
    void setUp(Worker &worker, const RunSetting &setting) const;
    // Makes engines up to `threads`, set up for the plan's first setting.
    void makeWorkers(const std::vector<PlannedRun> &plan, int threads);

    RunConditions conditions;
    int jobs;
    QImage picture;
    QImage templ;
    // Made by run() on the calling thread, before any thread starts, and
    // only read while threads run.
    std::vector<std::shared_ptr<const PreparedPictures>> prepared;
    std::map<RunSetting, SettingSearch> searches;
    std::vector<std::unique_ptr<Worker>> workers;
    std::atomic<bool> stop = false;
    int started = 0;
};

// The threads a batch uses by default: one per core.
int defaultJobs();

// Starts `count` threads, the i-th running work(i), with Ctrl-C and SIGTERM
// blocked in them, so that a handler that stops the work runs on the
// calling thread, never on one that owns an engine. Returns the threads
// the system could start, which may be fewer than `count`, or none.
std::vector<std::thread> startWorkers(int count, const std::function<void(int)> &work);

// The CPU time of the calling thread, in seconds.
double threadCpuSeconds();
