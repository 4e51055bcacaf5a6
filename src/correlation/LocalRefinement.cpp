#include "LocalRefinement.h"

#include "InvariantFitness.h"

#include <optional>

namespace {

// x, y, scale and angle, in the order a refinement steps through them.
constexpr int PlacementCoordinates = 4;
constexpr int AngleCoordinate = 3;

double &coordinateOf(ContinuousPlacement &placement, int coordinate)
{
    switch (coordinate) {
    case 0:
        return placement.x;
    case 1:
        return placement.y;
    case 2:
        return placement.scale;
    default:
        return placement.angleDeg;
    }
}

struct ScoredMove {
    ContinuousPlacement placement;
    double correlation = 0.0;
};

// A refinement's best so far and its steps; every move it scores stays
// within the poses and counts.
class RefineWalk {
public:
    RefineWalk(const PlacementCorrelation &correlate, const ContinuousPlacement &start, const RefineOptions &options)
        : RefineWalk(correlate, RefineResult{start, correlate(start), 1}, options, 0)
    {
    }
    // On from where another walk ended, with steps and evaluations of its own
    // besides those already spent.
    RefineWalk(const PlacementCorrelation &correlate, const RefineResult &from, const RefineOptions &options)
        : RefineWalk(correlate, from, options, from.evaluations)
    {
    }

    bool spent() const { return best.evaluations - spentBefore >= options.maxEvaluations || options.stop.requested(); }
    bool halvedEnough() const { return halvings > options.halvings; }
    void halveSteps()
    {
        for (double &step : steps)
            step /= 2.0;
        ++halvings;
    }

    // One step up (+1) or down (-1) along a coordinate, scored; nothing when
    // the budget is spent or the step leaves the poses.
    std::optional<ScoredMove> scoredStep(const ContinuousPlacement &at, int coordinate, double sign)
    {
        if (spent())
            return std::nullopt;
        ContinuousPlacement moved = at;
        coordinateOf(moved, coordinate) += sign * steps[coordinate];
        if (coordinate == AngleCoordinate && options.poses.fullCircle())
            moved.angleDeg = NormalisedAngle(moved.angleDeg);
        if (!withinPoses(moved))
            return std::nullopt;
        return ScoredMove{moved, score(moved)};
    }

    // On from `to` by the move that led there from `from`; nothing outside the poses.
    std::optional<ContinuousPlacement> jumped(const ContinuousPlacement &from, const ContinuousPlacement &to) const
    {
        const bool wraps = options.poses.fullCircle();
        const double turn = wraps ? NormalisedAngle(to.angleDeg - from.angleDeg) : to.angleDeg - from.angleDeg;
        const double angle = to.angleDeg + turn;
        return withinPoses({2.0 * to.x - from.x, 2.0 * to.y - from.y, 2.0 * to.scale - from.scale,
                            wraps ? NormalisedAngle(angle) : angle});
    }

    double score(const ContinuousPlacement &placement)
    {
        ++best.evaluations;
        return correlate(placement);
    }

    RefineResult best;

private:
    RefineWalk(const PlacementCorrelation &correlate, const RefineResult &from, const RefineOptions &options,
               int spentBefore)
        : best(from)
        , correlate(correlate)
        , options(options)
        , spentBefore(spentBefore)
        , steps{options.positionStep, options.positionStep, options.scaleStep, options.angleStepDeg}
    {
    }

    std::optional<ContinuousPlacement> withinPoses(const ContinuousPlacement &placement) const
    {
        const PoseRange &poses = options.poses;
        if (placement.scale < poses.scaleMin || placement.scale > poses.scaleMax
            || (!poses.fullCircle() && (placement.angleDeg < poses.angleMinDeg || placement.angleDeg > poses.angleMaxDeg)))
            return std::nullopt;
        return placement;
    }

    const PlacementCorrelation &correlate;
    const RefineOptions &options;
    int spentBefore;
    double steps[PlacementCoordinates];
    int halvings = 0;
};

// Every step up and down from the best; the best of them is taken if it improves.
void compassSearch(RefineWalk &walk)
{
    while (!walk.halvedEnough() && !walk.spent()) {
        const ContinuousPlacement at = walk.best.placement;
        ScoredMove bestMove{at, walk.best.correlation};
        for (int coordinate = 0; coordinate < PlacementCoordinates; ++coordinate)
            for (const double sign : {1.0, -1.0})
                if (const std::optional<ScoredMove> move = walk.scoredStep(at, coordinate, sign);
                    move && move->correlation > bestMove.correlation)
                    bestMove = *move;
        if (bestMove.correlation > walk.best.correlation) {
            walk.best.placement = bestMove.placement;
            walk.best.correlation = bestMove.correlation;
            continue;
        }
        walk.halveSteps();
    }
}

// From `from`, each coordinate in turn: the first step, up or down, that
// improves is kept.
ScoredMove stepsInTurn(RefineWalk &walk, ScoredMove from)
{
    for (int coordinate = 0; coordinate < PlacementCoordinates; ++coordinate)
        for (const double sign : {1.0, -1.0})
            if (const std::optional<ScoredMove> move = walk.scoredStep(from.placement, coordinate, sign);
                move && move->correlation > from.correlation) {
                from = *move;
                break;
            }
    return from;
}

void patternSearch(RefineWalk &walk)
{
    while (!walk.halvedEnough() && !walk.spent()) {
        ScoredMove moved = stepsInTurn(walk, {walk.best.placement, walk.best.correlation});
        if (!(moved.correlation > walk.best.correlation)) {
            walk.halveSteps();
            continue;
        }
        // The jumps lengthen as long as the steps from each land higher.
        for (;;) {
            const ContinuousPlacement from = walk.best.placement;
            walk.best.placement = moved.placement;
            walk.best.correlation = moved.correlation;
            const std::optional<ContinuousPlacement> jump = walk.jumped(from, moved.placement);
            if (!jump || walk.spent())
                break;
            const ScoredMove landed = stepsInTurn(walk, {*jump, walk.score(*jump)});
            if (!(landed.correlation > moved.correlation))
                break;
            moved = landed;
        }
    }
}

} // namespace

RefineResult refinePlacement(const PlacementCorrelation &correlate, const ContinuousPlacement &start,
                             const RefineOptions &options)
{
    RefineWalk walk(correlate, start, options);
    compassSearch(walk);
    if (!options.followRidges)
        return walk.best;
    // On from the top of the start's own hill: jumps from the start itself
    // may land on a lower hill nearby.
    RefineWalk onward(correlate, walk.best, options);
    patternSearch(onward);
    return onward.best;
}

RefineResult refinePlacement(InvariantFitness &fitness, const ContinuousPlacement &start,
                             const RefineOptions &options)
{
    return refinePlacement([&fitness](const ContinuousPlacement &p) { return fitness.correlation(p); }, start,
                           options);
}
