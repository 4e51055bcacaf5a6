#include "RangeLimit.h"

#include <cmath>
#include <sstream>

RangeLimits rangeLimitsOf(const ContinuousPlacement &placement, const PoseRange &poses)
{
    RangeLimits limits;
    limits.lowestScale = placement.scale <= poses.scaleMin * (1.0 + RangeLimitTolerance);
    limits.highestScale = placement.scale >= poses.scaleMax * (1.0 - RangeLimitTolerance);
    if (!poses.fullCircle()) {
        // The answer's angle is normalised; the range's ends are as given.
        const auto near = [&](double end) {
            return std::abs(NormalisedAngle(placement.angleDeg - end)) <= RangeLimitAngleDeg;
        };
        limits.lowestAngle = near(poses.angleMinDeg);
        limits.highestAngle = near(poses.angleMaxDeg);
    }
    return limits;
}

std::string answerRangeLimitNote(const SearchConfiguration &configuration, const ContinuousPlacement &answer)
{
    if (configuration.measure != FitnessMeasure::Correlation)
        return {};
    return rangeLimitNote(answer, configuration.poses);
}

std::string rangeLimitNote(const ContinuousPlacement &placement, const PoseRange &poses)
{
    const RangeLimits limits = rangeLimitsOf(placement, poses);
    if (!limits.any())
        return {};
    std::ostringstream note;
    note << "the answer sits on the end of the range searched (";
    const char *separator = "";
    if (limits.lowestScale || limits.highestScale) {
        note << "scale " << (limits.lowestScale ? poses.scaleMin : poses.scaleMax) << " of " << poses.scaleMin
             << " to " << poses.scaleMax;
        separator = "; ";
    }
    if (limits.lowestAngle || limits.highestAngle)
        note << separator << "angle " << (limits.lowestAngle ? poses.angleMinDeg : poses.angleMaxDeg) << " of "
             << poses.angleMinDeg << " to " << poses.angleMaxDeg << " degrees";
    note << "): the template may lie beyond it; widen the range to look there";
    return note.str();
}
