#include "RunClock.h"

#include "BatchRunner.h"
#include "ExportedResult.h"

void RunClock::start(std::int64_t evaluations)
{
    wall.start();
    cpuAtStart = threadCpuSeconds();
    evaluationsAtStart = evaluations;
}

void RunClock::sample(std::int64_t evaluations)
{
    const qint64 elapsedNs = wall.nsecsElapsed();
    if (elapsedNs > 0)
        rate = 1e9 * static_cast<double>(evaluations - evaluationsAtStart) / static_cast<double>(elapsedNs);
}

void RunClock::stop(WindowRuns &runs) const
{
    runs.cpuSeconds += threadCpuSeconds() - cpuAtStart;
    runs.wallSeconds += static_cast<double>(wall.nsecsElapsed()) / 1e9;
}
