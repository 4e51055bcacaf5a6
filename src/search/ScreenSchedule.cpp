#include "ScreenSchedule.h"

Screened ScreenSchedule::due(long populations, const std::function<Screened()> &screen)
{
    if (when == When::Never)
        return {};
    if (when == When::AtStart) {
        // Its spots are among the candidates every run begins with.
        if (!found) {
            Screened now = screen();
            counted = true;
            if (!now.cutShort)
                found = now;
            return now;
        }
        if (counted)
            return {};
        counted = true;
        return {{}, found->evaluations};
    }
    if (joinedThisRun || populations < partWayPopulations)
        return {};
    joinedThisRun = true;
    if (found)
        return *found;
    Screened now = screen();
    if (!now.cutShort)
        found = now;
    return now;
}

std::vector<Candidate> ScreenSchedule::firstCandidates() const
{
    return when == When::AtStart && found ? found->candidates : std::vector<Candidate>{};
}
