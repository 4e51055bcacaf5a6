/*
 * Rejudges stored runs in two passes: the first checks that the whole list can be judged as asked,
 * the second rewrites the errors and the found flags. A refusal returns before the second pass, so
 * it leaves the records untouched. An absent truth takes precedence over a given one, and a
 * tolerance alone comes last.
 */
#include "JudgeAgain.h"

#include <algorithm>
#include <cmath>

namespace {

// A template's side from a stored shift and centre: the centre is the shift
// plus half the side, and a side is a whole number of pixels.
int sideFrom(double shift, double centre)
{
    // A shift of 10 and a centre of 35.5 give 51; rounding removes what the floating-point
    // subtraction left over.
    return static_cast<int>(std::lround(2.0 * (centre - shift)));
}

// An error against an absent truth holds no measured distances, so a tolerance has nothing to
// compare.
bool hasPlacementError(const RunRecord &record)
{
    return record.error && !record.truthAbsent;
}

} // namespace

std::string judgeAgain(std::vector<RunRecord> &records, const Judgement &judgement)
{
    if (judgement.truthAbsent) {
        const auto unjudged = std::find_if(records.begin(), records.end(),
                                           [](const RunRecord &record) { return !record.presence; });
        if (unjudged != records.end())
            return "--truth absent: the run of seed " + std::to_string(unjudged->seed)
                + " did not judge presence (only the correlation does)";
    } else if (!judgement.truth && std::none_of(records.begin(), records.end(), hasPlacementError)) {
        return "--tolerance: no run was judged against a known placement; give --truth X,Y,SCALE,ANGLE";
    }
    const Tolerance tolerance = judgement.tolerance.value_or(Tolerance{});
    for (RunRecord &record : records) {
        if (judgement.truthAbsent) {
            record.truthAbsent = true;
            record.error = PlacementError{};
            // Here `found` means that the run was right in saying absent.
            record.error->found = !record.presence->present;
        } else if (judgement.truth) {
            const Placement &t = *judgement.truth;
            const Placement &p = record.placement;
            // As RunTracker completes a truth with the template's centre.
            const Placement truth =
                truthPlacement(t.x, t.y, t.scale, t.angle, sideFrom(p.x, p.centreX), sideFrom(p.y, p.centreY));
            record.truthAbsent = false;
            record.error = placementError(p, truth, tolerance);
        } else if (hasPlacementError(record)) {
            record.error->found = withinTolerance(*record.error, tolerance);
        } else {
            continue;
        }
        record.foundGeneration.reset();
        record.foundCost.reset();
    }
    return {};
}
