#include "ScreenSchedule.h"

Screened ScreenSchedule::due(long populations, const std::function<Screened()> &screen)
{
    if (when == When::Never)
        return {};
    if (when == When::AtStart) {
        // Its spots are among the candidates every run begins with.
        if (!found && !joinedThisRun) {
            joinedThisRun = true;
            counted = true;
            return screenedNow(screen);
        }
        if (counted || !found)
            return {};
        counted = true;
        return {{}, found->evaluations};
    }
    if (joinedThisRun || populations < partWayPopulations)
        return {};
    joinedThisRun = true;
    return found ? *found : screenedNow(screen);
}

Screened ScreenSchedule::screenedNow(const std::function<Screened()> &screen)
{
    Screened now = screen();
    // Cut short by a stop, it serves the run it ends only: the next screens again.
    if (!now.cutShort)
        found = now;
    return now;
}

std::vector<Candidate> ScreenSchedule::firstCandidates() const
{
    return when == When::AtStart && found ? found->candidates : std::vector<Candidate>{};
}
