#include "BlurMatch.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace {

// How far, in template sides, a refinement may move the template's centre
// and still read a blurred picture.
constexpr double RefineReachInSides = 1.0;

// Short steps from the sharp picture's best: enough to tell the blurs apart
// at a fraction of a whole refinement's work.
constexpr RefineOptions NearbyRefinement{0.25, 0.005, 0.25, 3, 60};

// The picture pixels a refinement from `start` reads: every turn and scale
// of the template about a centre within reach of the start's centre.
struct Window {
    InvariantFitness::PixelSpan columns;
    InvariantFitness::PixelSpan rows;
};
Window WindowAround(const ContinuousPlacement &start, int templateWidth, int templateHeight, double scaleMax)
{
    const double reach = RefineReachInSides * std::max(templateWidth, templateHeight);
    const double halfDiagonal = std::hypot(templateWidth, templateHeight) / 2.0 * scaleMax;
    const double extent = reach + halfDiagonal + 1.0;
    const double centreX = start.x + templateWidth / 2.0;
    const double centreY = start.y + templateHeight / 2.0;
    return {{static_cast<int>(std::floor(centreX - extent)), static_cast<int>(std::ceil(centreX + extent)) + 1},
            {static_cast<int>(std::floor(centreY - extent)), static_cast<int>(std::ceil(centreY + extent)) + 1}};
}

} // namespace

BlurMatch RefineWithMatchedBlur(InvariantFitness &sharp, const ContinuousPlacement &start, const PoseRange &poses,
                                bool tryWithoutOuterFrame, const StopRequest &stop)
{
    const RefineOptions whole{.poses = poses, .followRidges = true, .stop = stop};
    RefineOptions nearby = NearbyRefinement;
    nearby.poses = poses;
    nearby.stop = stop;
    const RefineResult onSharp = refinePlacement(sharp, start, whole);
    const Window window = WindowAround(start, sharp.templateWidth(), sharp.templateHeight(), poses.scaleMax);
    // A short refinement near the sharp picture's best tells which blur
    // fits; only that one gets a whole refinement.
    BlurMatch best{onSharp, 0.0, onSharp.evaluations};
    // Each blur below costs as much as a copy of the picture.
    if (stop.requested())
        return best;
    double bestNearby = onSharp.correlation;
    sharp.forEachPictureBlur(MatchedBlurSigmas, window.columns, window.rows,
                             [&](double sigma, InvariantFitness &blurred) {
                                 const RefineResult near = refinePlacement(blurred, onSharp.placement, nearby);
                                 best.evaluations += near.evaluations;
                                 if (near.correlation > bestNearby) {
                                     best.sigma = sigma;
                                     bestNearby = near.correlation;
                                 }
                             },
                             stop);
    if (stop.requested()) {
        best.sigma = 0.0;
        return best;
    }
    std::optional<InvariantFitness> bestBlurred;
    if (best.sigma > 0.0)
        bestBlurred = sharp.withPictureBlurred(best.sigma, window.columns, window.rows);
    if (bestBlurred) {
        const RefineResult result = refinePlacement(*bestBlurred, start, whole);
        best.evaluations += result.evaluations;
        if (result.correlation > onSharp.correlation) {
            best.refined = result;
        } else {
            best.sigma = 0.0;
            bestBlurred.reset();
        }
    }
    if (!tryWithoutOuterFrame)
        return best;
    InvariantFitness inner = (bestBlurred ? *bestBlurred : sharp).withOuterFrameLeftOut();
    const RefineResult withoutEdge = refinePlacement(inner, best.refined.placement, whole);
    best.evaluations += withoutEdge.evaluations;
    if (withoutEdge.correlation > best.refined.correlation) {
        best.refined = withoutEdge;
        best.edgeLeftOut = true;
    }
    return best;
}

double CorrelationAsMatched(const InvariantFitness &sharp, const BlurMatch &match, int shrink, const PoseRange &poses)
{
    const ContinuousPlacement &placement = match.refined.placement;
    const Window window = WindowAround(placement, sharp.templateWidth(), sharp.templateHeight(), poses.scaleMax);
    InvariantFitness read = sharp.withPictureBlurred(match.sigma, window.columns, window.rows);
    if (match.edgeLeftOut)
        read = read.withOuterFrameLeftOut();
    return read.withTemplateShrunkAtLeast(shrink).correlation(placement);
}
