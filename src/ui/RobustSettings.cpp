#include "RobustSettings.h"

namespace {

QString fieldName(RequestPart part)
{
    switch (part) {
    case RequestPart::ScaleRange: return QStringLiteral("The scales searched");
    case RequestPart::AngleRange: return QStringLiteral("The angles searched");
    case RequestPart::Measure: return QStringLiteral("The measure");
    case RequestPart::Mask: return QStringLiteral("Mask");
    case RequestPart::Refine: return QStringLiteral("Refine");
    case RequestPart::Pyramid: return QStringLiteral("Pyramid");
    case RequestPart::CornerOcclusion: return QStringLiteral("Occlusion");
    case RequestPart::MatchBlur: return QStringLiteral("Match the template's blur");
    case RequestPart::Colour: return QStringLiteral("Colour");
    case RequestPart::AllRestarts: return QStringLiteral("Ending the restarts once sure");
    case RequestPart::PoseGrid: return QStringLiteral("Pose grid");
    case RequestPart::Instances: return QStringLiteral("Instances");
    case RequestPart::Candidates: return QStringLiteral("Candidates");
    case RequestPart::Restarts: return QStringLiteral("Restarts");
    }
    return {};
}

} // namespace

bool asksForInstances(const RobustSettings &settings)
{
    const bool restarts = !settings.restarts || *settings.restarts > 0;
    return restarts && settings.instances > 1;
}

SearchRequest robustRequest(const RobustSettings &settings)
{
    SearchRequest request;
    request.robust = true;
    const CorrelationComponents &parts = settings.parts;
    request.leftOut = {.mask = !parts.mask,
                       .refine = !parts.refine,
                       .pyramid = !parts.pyramid,
                       .cornerOcclusion = !parts.cornerOcclusion,
                       .matchBlur = !parts.matchBlur};
    request.allRestarts = !parts.endWhenSure;
    request.colour = parts.colour;
    request.restarts = settings.restarts;
    request.stallGenerations = settings.stallGenerations;
    const bool restarts = !settings.restarts || *settings.restarts > 0;
    if (parts.pyramid && restarts)
        request.candidates = parts.candidates;
    if (asksForInstances(settings))
        request.instances = settings.instances;
    const PoseRange &poses = settings.poses;
    if (poses.scaleMin != SearchedPoses.scaleMin || poses.scaleMax != SearchedPoses.scaleMax)
        request.scaleRange = std::pair{poses.scaleMin, poses.scaleMax};
    if (poses.angleMinDeg != SearchedPoses.angleMinDeg || poses.angleMaxDeg != SearchedPoses.angleMaxDeg)
        request.angleRange = std::pair{poses.angleMinDeg, poses.angleMaxDeg};
    return request;
}

QString settingsWords(const SearchRefusal &refusal)
{
    const QString field = fieldName(refusal.part);
    switch (refusal.reason) {
    case RefusalReason::OutOfBounds:
        return QStringLiteral("%1 must run from %2 to %3, the first below the last.")
            .arg(field)
            .arg(refusal.lowest)
            .arg(refusal.highest);
    case RefusalReason::MoreThanOneNeedsRestarts:
        return QStringLiteral("%1: more than 1 needs restarts, as each population gives one.").arg(field);
    case RefusalReason::NeedsPyramid:
        return QStringLiteral("%1 count only with the pyramid.").arg(field);
    case RefusalReason::NeedsStall:
        return QStringLiteral("%1 need a stall of at least 1 generation to restart after.").arg(field);
    default:
        return QStringLiteral("%1 cannot be used in Robust Mode.").arg(field);
    }
}
