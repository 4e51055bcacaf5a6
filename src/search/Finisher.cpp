#include "Finisher.h"

#include "Footprint.h"
#include "PeaksToFinish.h"
#include "RobustTuning.h"
#include "ShrinkByBoxes.h"

#include <algorithm>
#include <numeric>
#include <utility>

namespace {

SearchAnswer answerOf(const RefineResult &result)
{
    return {result.placement, InvariantFitness::fitnessOf(result.correlation), FitnessMeasure::Correlation, std::nullopt};
}

} // namespace

Finisher::Finisher(const CorrelationComponents &components, int instances, TemplateSize templ, const PoseRange &poses)
    : matchBlur(components.matchBlur)
    , corrections(components.finish)
    , instanceCount(instances)
    , templ(templ)
    , poses(poses)
{
}

std::vector<SearchAnswer> Finisher::instances(InvariantFitness &fullResolution, const std::vector<SearchAnswer> &peaks,
                                              const std::vector<ContinuousPlacement> &levelBests, const Judge &judge,
                                              std::int64_t &cost)
{
    std::vector<FinishRow> rows = distinctPeaks(peaks);
    const std::vector<std::size_t> finishing = chooseToFinish(fullResolution, rows, levelBests);
    for (const std::size_t position : finishing)
        rows[position].finished = finished(fullResolution, rows[position].followed, cost);
    keepInstances(fullResolution, rows, finishing);
    return judgedInstances(rows, judge);
}

bool Finisher::finishesEarly() const
{
    // A finished spot that made the answer sure ended the run, so every spot
    // finished so far stayed unsure.
    return matchBlur && spotsFinishedEarly.size() < UnsureSpotsFinishedEarly;
}

std::optional<SearchAnswer> Finisher::finishedEarly(InvariantFitness &fullResolution, const SearchAnswer &peak,
                                                    std::int64_t &cost)
{
    if (!finishesEarly())
        return std::nullopt;
    const FinishedSpot *spot = finishedEarlyAt(peak.placement);
    if (spot)
        return spot->finished.answer;
    FinishedPeak done = finished(fullResolution, peak, cost);
    // Cut short, it is not kept for the finish to reuse.
    if (stop.requested())
        return done.answer;
    return spotsFinishedEarly.emplace_back(FinishedSpot{peak, std::move(done)}).finished.answer;
}

const Finisher::FinishedSpot *Finisher::finishedEarlyAt(const ContinuousPlacement &placement) const
{
    const auto spot = std::find_if(spotsFinishedEarly.begin(), spotsFinishedEarly.end(), [&](const FinishedSpot &tried) {
        return SameSpot(tried.followed.placement, placement, templ);
    });
    return spot != spotsFinishedEarly.end() ? &*spot : nullptr;
}

int Finisher::peaksFinishing() const
{
    // Against its matched blur a peak may overtake one a little above it (a
    // blurred template scores its true place low on the sharp picture), so
    // the best few are finished before the instances are chosen.
    return std::max(instanceCount, matchBlur ? PeaksFinishedBeforeChoosing : 1);
}

std::vector<Finisher::FinishRow> Finisher::distinctPeaks(const std::vector<SearchAnswer> &peaks) const
{
    std::vector<ContinuousPlacement> placements;
    for (const SearchAnswer &peak : peaks)
        placements.push_back(peak.placement);
    const DistinctPlacements distinct = SuppressOverlapping(placements, peaksFinishing(), templ.width, templ.height);
    // Best first, as SuppressOverlapping keeps the instances before the others.
    std::vector<FinishRow> rows;
    for (const std::size_t index : distinct.instances)
        rows.push_back({peaks[index], std::nullopt, std::nullopt});
    for (const std::size_t index : distinct.elsewhere)
        rows.push_back({peaks[index], std::nullopt, std::nullopt});
    return rows;
}

std::vector<std::size_t> Finisher::chooseToFinish(InvariantFitness &fullResolution, const std::vector<FinishRow> &rows,
                                                  const std::vector<ContinuousPlacement> &levelBests)
{
    std::vector<double> correlations;
    std::vector<FinishedPeak> unfinished;
    std::vector<std::size_t> levelBestPositions;
    for (std::size_t position = 0; position < rows.size(); ++position) {
        correlations.push_back(InvariantFitness::correlationOfFitness(rows[position].followed.fitness));
        unfinished.push_back({rows[position].followed, std::nullopt});
        if (std::find(levelBests.begin(), levelBests.end(), rows[position].followed.placement) != levelBests.end())
            levelBestPositions.push_back(position);
    }
    const std::optional<std::vector<double>> sameTemplate = matchBlur && corrections.sameTemplateRanking
        ? sameTemplateCorrelations(fullResolution, unfinished)
        : std::nullopt;
    return PeaksToFinish(correlations, sameTemplate, {instanceCount, peaksFinishing(), BlurCatchUp},
                         levelBestPositions);
}

Finisher::FinishedPeak Finisher::finished(InvariantFitness &fullResolution, const SearchAnswer &peak,
                                          std::int64_t &cost)
{
    if (!matchBlur || stop.requested())
        return {peak, std::nullopt};
    // Finished already for the early end's check: the same spot finishes the same.
    if (const FinishedSpot *early = finishedEarlyAt(peak.placement))
        return early->finished;
    BlurMatch matched = RefineWithMatchedBlur(fullResolution, peak.placement, poses, corrections.outerFrame, stop);
    cost += matched.evaluations;
    if (!corrections.pastShrinkBoundary)
        return {answerOf(matched.refined), matched};
    if (const std::optional<ContinuousPlacement> beyond =
            pastShrinkBoundary(fullResolution, matched.refined.placement, cost)) {
        matched = RefineWithMatchedBlur(fullResolution, *beyond, poses, corrections.outerFrame, stop);
        cost += matched.evaluations;
    }
    return {answerOf(matched.refined), matched};
}

std::optional<ContinuousPlacement> Finisher::pastShrinkBoundary(InvariantFitness &fullResolution,
                                                                const ContinuousPlacement &placement,
                                                                std::int64_t &cost)
{
    const int shrink = TemplateShrinkForScale(placement.scale);
    if (shrink == 1 || stop.requested())
        return std::nullopt;
    const double boundary = ScaleWhereShrinkHalves(shrink);
    if (placement.scale < boundary * (1.0 - ShrinkBoundaryReach) || boundary > poses.scaleMax)
        return std::nullopt;
    InvariantFitness sameTemplate = fullResolution.withTemplateShrunkAtLeast(shrink);
    const RefineResult onward =
        refinePlacement(sameTemplate, placement, {.poses = poses, .followRidges = true, .stop = stop});
    cost += onward.evaluations;
    // Never worse than where it started, by the same template.
    if (onward.placement.scale < boundary)
        return std::nullopt;
    return onward.placement;
}

void Finisher::keepInstances(InvariantFitness &fullResolution, std::vector<FinishRow> &rows,
                             const std::vector<std::size_t> &finishing)
{
    std::vector<FinishedPeak> finishes;
    for (const std::size_t position : finishing)
        finishes.push_back(*rows[position].finished);
    const std::vector<double> scores = comparableScores(fullResolution, finishes);
    // The best finished first; of equals, the better before finishing.
    std::vector<std::size_t> order(finishes.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return scores[a] > scores[b]; });
    order.resize(std::min(order.size(), static_cast<std::size_t>(instanceCount)));
    for (std::size_t k = 0; k < order.size(); ++k)
        rows[finishing[order[k]]].instance = k;
}

std::vector<double> Finisher::comparableScores(InvariantFitness &fullResolution, const std::vector<FinishedPeak> &peaks)
{
    if (corrections.sameTemplateRanking)
        if (std::optional<std::vector<double>> same = sameTemplateCorrelations(fullResolution, peaks))
            return *std::move(same);
    std::vector<double> scores;
    for (const FinishedPeak &peak : peaks)
        scores.push_back(peak.answer.fitness);
    return scores;
}

std::optional<std::vector<double>> Finisher::sameTemplateCorrelations(InvariantFitness &fullResolution,
                                                                      const std::vector<FinishedPeak> &peaks)
{
    int mostShrunk = 1;
    for (const FinishedPeak &peak : peaks)
        mostShrunk = std::max(mostShrunk, TemplateShrinkForScale(peak.answer.placement.scale));
    const bool shrinksDiffer = std::any_of(peaks.begin(), peaks.end(), [&](const FinishedPeak &peak) {
        return TemplateShrinkForScale(peak.answer.placement.scale) != mostShrunk;
    });
    if (!shrinksDiffer)
        return std::nullopt;
    InvariantFitness sameTemplate = fullResolution.withTemplateShrunkAtLeast(mostShrunk);
    std::vector<double> correlations;
    for (const FinishedPeak &peak : peaks) {
        // Each blurs the picture again: once stopped, the fitnesses order them.
        if (stop.requested())
            return std::nullopt;
        correlations.push_back(peak.match ? CorrelationAsMatched(fullResolution, *peak.match, mostShrunk, poses)
                                          : sameTemplate.correlation(peak.answer.placement));
    }
    return correlations;
}

std::vector<SearchAnswer> Finisher::judgedInstances(const std::vector<FinishRow> &rows, const Judge &judge)
{
    // Every distinct peak, the instances as finished (the answer's matched
    // blur is part of its score), the others as followed down, best first.
    std::vector<const FinishRow *> ranked;
    std::vector<SearchAnswer> kept;
    for (const FinishRow &row : rows) {
        ranked.push_back(&row);
        if (row.instance)
            kept.resize(std::max(kept.size(), *row.instance + 1));
    }
    std::stable_sort(ranked.begin(), ranked.end(), [](const FinishRow *a, const FinishRow *b) {
        return a->correlation() > b->correlation();
    });
    std::vector<double> distinctPeaks;
    for (const FinishRow *row : ranked)
        distinctPeaks.push_back(row->correlation());
    for (std::size_t rank = 0; rank < ranked.size(); ++rank) {
        if (!ranked[rank]->instance)
            continue;
        SearchAnswer &instance = kept[*ranked[rank]->instance];
        instance = ranked[rank]->finished->answer;
        instance.presence = judge(distinctPeaks, rank, instance.placement);
    }
    return kept;
}
