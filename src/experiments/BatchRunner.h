// Runs the planned runs of a batch on several threads, each with a search
// engine and deep copies of the pictures of its own. Every run depends only
// on its setting and seed, so the records are the same for any number of
// threads and any order of completion, apart from their timing.
#pragma once

#include "BatchPlan.h"
#include "RunTracker.h"

#include <QImage>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class SearchEngine;

// One run on `engine`, whose pictures are set: seeds it, starts it and runs
// it to its end. `stop`, when set during the run, ends it after the current
// generation; the record then has generations < its natural end, so callers
// drop it.
RunRecord runSeed(SearchEngine &engine, const PlannedRun &run, const RunConditions &conditions,
                  const std::atomic<bool> *stop = nullptr, bool *stopped = nullptr);

class BatchRunner {
public:
    BatchRunner(const QImage &picture, const QImage &templ, const RunConditions &conditions, int jobs);
    ~BatchRunner();
    BatchRunner(const BatchRunner &) = delete;
    BatchRunner &operator=(const BatchRunner &) = delete;

    // Called on the calling thread about ten times a second and once at the
    // end with the runs done so far.
    using Progress = std::function<void(int done, int total)>;

    // Runs the plan; returns the completed runs in plan order. After
    // requestStop() the runs under way end after their current generation
    // and are left out, and no new run starts.
    std::vector<RunRecord> run(const std::vector<PlannedRun> &plan, const Progress &progress = {});

    // Safe from a signal handler and from any thread.
    void requestStop();
    bool stopRequested() const { return stop.load(); }

private:
    struct Worker;

    RunConditions conditions;
    std::vector<std::unique_ptr<Worker>> workers;
    std::atomic<bool> stop = false;
};

// The threads a batch uses by default: one per core.
int defaultJobs();

// The CPU time of the calling thread, in seconds.
double threadCpuSeconds();
