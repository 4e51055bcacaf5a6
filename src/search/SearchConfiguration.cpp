#include "SearchConfiguration.h"

#include "RestartBudget.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <tuple>

namespace {

// The preset's run: generations bound the work only loosely, the restarts
// after each stall of RobustStall generations bound it. A short stall spends
// the work on more populations: on the benchmark set more of them find a
// narrow hill of the truth than longer-lived ones do.
constexpr int RobustGenerations = 100000;
constexpr int RobustStall = 15;
// A photograph often holds a wrong placement above the exact search's goal
// (a correlation of 0.98 on a smooth or repetitive picture), so the preset
// ends on its restarts alone: only a perfect correlation reaches this.
constexpr double RobustStopFitness = 1.0;
constexpr int RobustCandidates = 12;
constexpr int RobustBits = 12;

std::string rangeText(const std::pair<double, double> &range)
{
    char text[64];
    std::snprintf(text, sizeof text, "'%g,%g'", range.first, range.second);
    return text;
}

// A range out of its bounds, or empty; none when it is sound.
std::optional<SearchRefusal> rangeRefusal(const std::optional<std::pair<double, double>> &range, RequestPart part,
                                          double lowest, double highest)
{
    if (!range)
        return std::nullopt;
    const auto [min, max] = *range;
    if (min >= lowest && max <= highest && min < max)
        return std::nullopt;
    return SearchRefusal{part, RefusalReason::OutOfBounds, *range, lowest, highest};
}

std::optional<SearchRefusal> refusal(const SearchRequest &request, const SearchConfiguration &resolved)
{
    const auto refuse = [](RequestPart part, RefusalReason reason) { return SearchRefusal{part, reason}; };
    for (const auto &bad : {rangeRefusal(request.scaleRange, RequestPart::ScaleRange, LowestScale, HighestScale),
                            rangeRefusal(request.angleRange, RequestPart::AngleRange, LowestAngleDeg, HighestAngleDeg)})
        if (bad)
            return bad;
    const bool correlation = resolved.measure == FitnessMeasure::Correlation;
    if (request.robust && !correlation)
        return refuse(RequestPart::Measure, RefusalReason::ContradictsPreset);
    if (resolved.poses != SearchedPoses && !correlation) {
        const bool scales = resolved.poses.scaleMin != SearchedPoses.scaleMin
            || resolved.poses.scaleMax != SearchedPoses.scaleMax;
        return refuse(scales ? RequestPart::ScaleRange : RequestPart::AngleRange, RefusalReason::PosesNeedCorrelation);
    }
    const SearchRequest::LeftOut &out = request.leftOut;
    const std::tuple<bool, bool, RequestPart> parts[] = {{request.mask, out.mask, RequestPart::Mask},
                                                         {request.refine, out.refine, RequestPart::Refine},
                                                         {request.pyramid, out.pyramid, RequestPart::Pyramid},
                                                         {request.cornerOcclusion, out.cornerOcclusion,
                                                          RequestPart::CornerOcclusion},
                                                         {request.matchBlur, out.matchBlur, RequestPart::MatchBlur}};
    for (const auto &[given, leftOut, part] : parts) {
        if (given && !correlation)
            return refuse(part, RefusalReason::NeedsCorrelation);
        if (leftOut && !request.robust)
            return refuse(part, RefusalReason::LeftOutWithoutPreset);
    }
    if (request.colour && !correlation)
        return refuse(RequestPart::Colour, RefusalReason::NeedsCorrelation);
    if (request.allRestarts && !request.robust)
        return refuse(RequestPart::AllRestarts, RefusalReason::NeedsPreset);
    if (request.poseGrid && !request.robust)
        return refuse(RequestPart::PoseGrid, RefusalReason::JoinsPresetScreens);
    if (request.instances && !correlation)
        return refuse(RequestPart::Instances, RefusalReason::NeedsCorrelation);
    if (request.candidates && !resolved.correlation.pyramid)
        return refuse(RequestPart::Candidates, RefusalReason::NeedsPyramid);
    if (request.restarts && *request.restarts > 0 && resolved.run.stallGenerations == 0)
        return refuse(RequestPart::Restarts, RefusalReason::NeedsStall);
    if (request.instances && *request.instances > 1 && !resolved.restartsAfterStalls())
        return refuse(RequestPart::Instances, RefusalReason::MoreThanOneNeedsRestarts);
    if (request.candidates && *request.candidates > 1 && !resolved.restartsAfterStalls())
        return refuse(RequestPart::Candidates, RefusalReason::MoreThanOneNeedsRestarts);
    return std::nullopt;
}

const char *optionName(RequestPart part)
{
    switch (part) {
    case RequestPart::ScaleRange: return "--scale-range";
    case RequestPart::AngleRange: return "--angle-range";
    case RequestPart::Measure: return "--fitness sad";
    case RequestPart::Mask: return "--mask";
    case RequestPart::Refine: return "--refine";
    case RequestPart::Pyramid: return "--pyramid";
    case RequestPart::CornerOcclusion: return "--occlusion";
    case RequestPart::MatchBlur: return "--match-blur";
    case RequestPart::Colour: return "--colour";
    case RequestPart::AllRestarts: return "--all-restarts";
    case RequestPart::PoseGrid: return "--pose-grid";
    case RequestPart::Instances: return "--instances";
    case RequestPart::Candidates: return "--candidates";
    case RequestPart::Restarts: return "--restarts";
    }
    return "";
}

} // namespace

SearchConfiguration RobustSearch(int pictureWidth, int pictureHeight)
{
    SearchConfiguration robust;
    robust.run.generations = RobustGenerations;
    robust.run.stallGenerations = RobustStall;
    robust.run.stopFitness = RobustStopFitness;
    robust.bitsPerCoordinate = RobustBits;
    robust.measure = FitnessMeasure::Correlation;
    robust.restarts = BaseRestarts(pictureWidth, pictureHeight);
    robust.correlation = {.mask = true,
                          .leaveOutClipped = true,
                          .refine = true,
                          .pyramid = true,
                          .candidates = RobustCandidates,
                          .cornerOcclusion = true,
                          .matchBlur = true,
                          .endWhenSure = true,
                          .ringScreen = true,
                          .finish = {}};
    return robust;
}

void askForInstances(SearchConfiguration &configuration, int instances)
{
    configuration.instances = instances;
    configuration.restarts = RestartsForInstances(configuration.restarts, instances);
}

void fitPresetRestarts(SearchConfiguration &configuration)
{
    configuration.restarts = FittedPresetRestarts(configuration.restarts, configuration.poses, configuration.instances);
}

ResolvedSearch resolveSearch(const SearchRequest &request, int pictureWidth, int pictureHeight)
{
    SearchConfiguration c = request.robust ? RobustSearch(pictureWidth, pictureHeight) : ExactSearch;
    c.bitsPerCoordinate = request.bitsPerCoordinate.value_or(c.bitsPerCoordinate);
    c.measure = request.measure.value_or(c.measure);
    c.restarts = request.restarts.value_or(c.restarts);
    c.run.generations = request.generations.value_or(c.run.generations);
    c.run.stallGenerations = request.stallGenerations.value_or(c.run.stallGenerations);
    c.run.stopFitness = request.stopFitness.value_or(c.run.stopFitness);
    c.instances = request.instances.value_or(c.instances);
    CorrelationComponents &parts = c.correlation;
    parts.mask = parts.mask || request.mask;
    parts.refine = parts.refine || request.refine;
    parts.pyramid = parts.pyramid || request.pyramid;
    parts.candidates = request.candidates.value_or(parts.candidates);
    parts.cornerOcclusion = parts.cornerOcclusion || request.cornerOcclusion;
    parts.matchBlur = parts.matchBlur || request.matchBlur;
    parts.endWhenSure = parts.endWhenSure && !request.allRestarts;
    parts.colour = request.colour;
    parts.poseGridScreen = parts.poseGridScreen || request.poseGrid;
    if (request.scaleRange)
        std::tie(c.poses.scaleMin, c.poses.scaleMax) = *request.scaleRange;
    if (request.angleRange)
        std::tie(c.poses.angleMinDeg, c.poses.angleMaxDeg) = *request.angleRange;
    parts.mask = parts.mask && !request.leftOut.mask;
    parts.refine = parts.refine && !request.leftOut.refine;
    parts.pyramid = parts.pyramid && !request.leftOut.pyramid;
    parts.cornerOcclusion = parts.cornerOcclusion && !request.leftOut.cornerOcclusion;
    parts.matchBlur = parts.matchBlur && !request.leftOut.matchBlur;
    // Candidates are followed down the pyramid: without it there is one.
    if (!parts.pyramid && !request.candidates)
        parts.candidates = 1;
    c.restarts = request.robust && !request.restarts
        ? PresetRestartBudget(pictureWidth, pictureHeight, c.poses, c.instances).total
        : RestartsForInstances(c.restarts, c.instances);
    ResolvedSearch resolved{c, refusal(request, c), {}};
    if (resolved.refusal)
        resolved.error = commandLineWords(*resolved.refusal);
    return resolved;
}

std::string commandLineWords(const SearchRefusal &refusal)
{
    const std::string option = optionName(refusal.part);
    switch (refusal.reason) {
    case RefusalReason::OutOfBounds: {
        char bounds[96];
        std::snprintf(bounds, sizeof bounds, "MIN,MAX with %g <= MIN < MAX <= %g", refusal.lowest, refusal.highest);
        return option + ": " + rangeText(refusal.range) + " is not " + bounds;
    }
    case RefusalReason::ContradictsPreset:
        return option + ": contradicts --robust, which searches by the correlation";
    case RefusalReason::PosesNeedCorrelation:
        return option + ": the absolute difference searches scale 1 to 2 and -15 to 15 degrees "
                        "only; other poses need the correlation (--fitness ncc or --robust)";
    case RefusalReason::NeedsCorrelation:
        return option + ": needs the correlation (--fitness ncc or --robust)";
    case RefusalReason::NeedsPreset:
        return option + ": needs --robust, whose restarts end once the answer is sure";
    case RefusalReason::JoinsPresetScreens:
        return option + ": needs --robust, whose screens it joins";
    case RefusalReason::LeftOutWithoutPreset:
        return option + ": only a part of --robust can be left out";
    case RefusalReason::NeedsPyramid:
        return option + ": needs --pyramid or --robust";
    case RefusalReason::NeedsStall:
        return option + ": needs --stall, the generations without progress after which a run restarts";
    case RefusalReason::MoreThanOneNeedsRestarts:
        return option + ": more than 1 needs restarts after stalls (--robust, or --restarts N with "
                        "--stall N): each population gives one candidate";
    }
    return option;
}

bool picturesHoldColour(const QImage &picture, const QImage &templ)
{
    return !picture.allGray() && !templ.allGray();
}

SearchConfiguration colourSettled(SearchConfiguration configuration, bool holdColour)
{
    configuration.correlation.colour = configuration.correlation.colour && holdColour;
    return configuration;
}
