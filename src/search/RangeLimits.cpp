#include "RangeLimits.h"

#include "LocalRefinement.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// The refinement's last step along a coordinate whose first step is `first`.
double lastRefineStep(double first)
{
    return std::ldexp(first, -RefineOptions{}.halvings);
}

bool isScaleEnd(RangeEnd end)
{
    return end == RangeEnd::ScaleMin || end == RangeEnd::ScaleMax;
}

bool reached(const std::vector<RangeEnd> &ends, RangeEnd end)
{
    return std::find(ends.begin(), ends.end(), end) != ends.end();
}

PoseRange widenedAngles(PoseRange poses, bool atMin, bool atMax)
{
    const double width = poses.angleMaxDeg - poses.angleMinDeg;
    // A range about 0 is how people ask for "this much either way": kept so.
    const bool centred = poses.angleMinDeg == -poses.angleMaxDeg;
    const double out = centred ? width / 2.0 : width;
    if (atMin || centred)
        poses.angleMinDeg -= out;
    if (atMax || centred)
        poses.angleMaxDeg += out;
    if (poses.angleMinDeg < LowestAngleDeg || poses.angleMaxDeg > HighestAngleDeg || poses.fullCircle()) {
        poses.angleMinDeg = LowestAngleDeg;
        poses.angleMaxDeg = HighestAngleDeg;
    }
    return poses;
}

std::string endText(RangeEnd end, const PoseRange &poses)
{
    char text[96];
    switch (end) {
    case RangeEnd::ScaleMin:
    case RangeEnd::ScaleMax:
        std::snprintf(text, sizeof text, "the scale lies at the range's end, %g",
                      end == RangeEnd::ScaleMin ? poses.scaleMin : poses.scaleMax);
        break;
    case RangeEnd::AngleMin:
    case RangeEnd::AngleMax:
        std::snprintf(text, sizeof text, "the angle lies at the range's end, %+g degrees",
                      end == RangeEnd::AngleMin ? poses.angleMinDeg : poses.angleMaxDeg);
        break;
    }
    return text;
}

} // namespace

RangeEndTolerance rangeEndTolerance(const SearchConfiguration &configuration)
{
    const PoseRange &poses = configuration.poses;
    const double genomeSteps = std::ldexp(1.0, configuration.bitsPerCoordinate) - 1.0;
    const RefineOptions refine;
    return {std::max((poses.scaleMax - poses.scaleMin) / genomeSteps, lastRefineStep(refine.scaleStep)),
            std::max((poses.angleMaxDeg - poses.angleMinDeg) / genomeSteps, lastRefineStep(refine.angleStepDeg))};
}

std::vector<RangeEnd> rangeEndsReached(double scale, double angleDeg, const PoseRange &poses,
                                       const RangeEndTolerance &tolerance)
{
    std::vector<RangeEnd> ends;
    if (poses.scaleMin > LowestScale && scale <= poses.scaleMin + tolerance.scale)
        ends.push_back(RangeEnd::ScaleMin);
    if (poses.scaleMax < HighestScale && scale >= poses.scaleMax - tolerance.scale)
        ends.push_back(RangeEnd::ScaleMax);
    if (poses.fullCircle())
        return ends;
    // Angles are shown in (-180, 180]: a range from -180 holds its end as 180.
    const double angle = angleDeg > poses.angleMaxDeg + tolerance.angleDeg ? angleDeg - 360.0 : angleDeg;
    if (angle <= poses.angleMinDeg + tolerance.angleDeg)
        ends.push_back(RangeEnd::AngleMin);
    if (angle >= poses.angleMaxDeg - tolerance.angleDeg)
        ends.push_back(RangeEnd::AngleMax);
    return ends;
}

std::vector<RangeEnd> rangeEndsReached(const SearchAnswer &answer, const SearchConfiguration &configuration)
{
    if (configuration.measure != FitnessMeasure::Correlation)
        return {};
    return rangeEndsReached(answer.placement.scale, answer.placement.angleDeg, configuration.poses,
                            rangeEndTolerance(configuration));
}

const char *rangeEndName(RangeEnd end)
{
    switch (end) {
    case RangeEnd::ScaleMin:
        return "scale_min";
    case RangeEnd::ScaleMax:
        return "scale_max";
    case RangeEnd::AngleMin:
        return "angle_min";
    case RangeEnd::AngleMax:
        return "angle_max";
    }
    return "";
}

PoseRange widenedPoses(const PoseRange &poses, const std::vector<RangeEnd> &ends)
{
    PoseRange wider = poses;
    if (reached(ends, RangeEnd::ScaleMin))
        wider.scaleMin = std::max(LowestScale, poses.scaleMin / 2.0);
    if (reached(ends, RangeEnd::ScaleMax))
        wider.scaleMax = std::min(HighestScale, poses.scaleMax * 2.0);
    const bool atMin = reached(ends, RangeEnd::AngleMin);
    const bool atMax = reached(ends, RangeEnd::AngleMax);
    return atMin || atMax ? widenedAngles(wider, atMin, atMax) : wider;
}

std::string rangeEndsText(const std::vector<RangeEnd> &ends, const PoseRange &poses)
{
    std::string text;
    for (const RangeEnd end : ends)
        text += (text.empty() ? "" : "; ") + endText(end, poses);
    return text;
}

std::string rangeLimitNote(const std::vector<RangeEnd> &ends, const PoseRange &poses)
{
    if (ends.empty())
        return {};
    const PoseRange wider = widenedPoses(poses, ends);
    std::string note = rangeEndsText(ends, poses) + ": try";
    char option[64];
    if (std::any_of(ends.begin(), ends.end(), isScaleEnd)) {
        std::snprintf(option, sizeof option, " --scale-range %g,%g", wider.scaleMin, wider.scaleMax);
        note += option;
    }
    if (!std::all_of(ends.begin(), ends.end(), isScaleEnd)) {
        std::snprintf(option, sizeof option, " --angle-range %g,%g", wider.angleMinDeg, wider.angleMaxDeg);
        note += option;
    }
    return note;
}
