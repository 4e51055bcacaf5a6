#include "ScreenSchedule.h"

Screened ScreenSchedule::due(long populations, const std::function<Screened()> &screen)
{
    if (when == When::Never)
        return {};
    if (when == When::AtStart) {
        // Its spots are among the candidates every run begins with.
        if (!found) {
            found = screen();
            counted = true;
            return *found;
        }
        if (counted)
            return {};
        counted = true;
        return {{}, found->evaluations};
    }
    if (joinedThisRun || populations < partWayPopulations)
        return {};
    joinedThisRun = true;
    if (!found)
        found = screen();
    return *found;
}

std::vector<Candidate> ScreenSchedule::firstCandidates() const
{
    return when == When::AtStart && found ? found->candidates : std::vector<Candidate>{};
}
