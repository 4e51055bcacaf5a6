// How a correlation search's answer is finished when the run ends: the best
// candidates followed down to full resolution, the distinct peaks that may
// still overtake the best finished with the corrections (FinishCorrections),
// and the instances chosen from them and judged.
#include "CorrelationStrategy.h"

#include "BlurMatch.h"
#include "Footprint.h"
#include "PeaksToFinish.h"
#include "RobustTuning.h"
#include "ShrinkByBoxes.h"

#include <algorithm>
#include <numeric>
#include <utility>

SearchAnswer CorrelationStrategy::finish()
{
    // The earliest of equally good candidates wins.
    pool.sortBestFirst();
    // The coarsest band is the last; when it searched full resolution, every band did.
    const bool followsDown = bands.back().level != 0;
    const std::vector<SearchAnswer> peaks = followsDown ? peaksDown() : pool.answers();
    std::vector<FinishRow> rows = distinctPeaks(peaks);
    const std::vector<std::size_t> finishing =
        chooseToFinish(rows, followsDown ? levelBests() : std::vector<ContinuousPlacement>{});
    for (const std::size_t position : finishing)
        rows[position].finished = finished(rows[position].followed);
    keepInstances(rows, finishing);
    found = judgedInstances(rows);
    return found.front();
}

std::vector<SearchAnswer> CorrelationStrategy::peaksDown()
{
    std::vector<SearchAnswer> peaks;
    if (pool.goalReached())
        peaks.push_back(*pool.goalReached());
    // Each band's best, as their fitnesses on different levels do not compare,
    // and the best at full resolution, which the early end judged too.
    const auto perBand = [this](int level) {
        return static_cast<std::size_t>(
            std::max<long>({1, components.candidates, pool.populationsOn(level) / PopulationsPerFollowedCandidate}));
    };
    for (const std::size_t index : pool.worthFollowing(bandLevels(), perBand))
        peaks.push_back(followedOnce(index));
    // The first of equally good peaks, as the goal's before the others, stays first.
    std::stable_sort(peaks.begin(), peaks.end(),
                     [](const SearchAnswer &a, const SearchAnswer &b) { return a.fitness > b.fitness; });
    return peaks;
}

std::vector<ContinuousPlacement> CorrelationStrategy::levelBests()
{
    std::vector<ContinuousPlacement> bests;
    if (!components.finish.levelBests)
        return bests;
    for (const ScaleBand &band : bands)
        for (const std::size_t index : pool.bestOnLevel(band.level, LevelBestsFinished))
            bests.push_back(followedOnce(index).placement);
    return bests;
}

int CorrelationStrategy::peaksFinishing() const
{
    // Against its matched blur a peak may overtake one a little above it (a
    // blurred template scores its true place low on the sharp picture), so
    // the best few are finished before the instances are chosen.
    return std::max(instanceCount, components.matchBlur ? PeaksFinishedBeforeChoosing : 1);
}

std::vector<CorrelationStrategy::FinishRow> CorrelationStrategy::distinctPeaks(const std::vector<SearchAnswer> &peaks)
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

std::vector<std::size_t> CorrelationStrategy::chooseToFinish(const std::vector<FinishRow> &rows,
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
    const std::optional<std::vector<double>> sameTemplate = components.matchBlur && components.finish.sameTemplateRanking
        ? sameTemplateCorrelations(unfinished)
        : std::nullopt;
    return PeaksToFinish(correlations, sameTemplate, {instanceCount, peaksFinishing(), BlurCatchUp},
                         levelBestPositions);
}

CorrelationStrategy::FinishedPeak CorrelationStrategy::finished(const SearchAnswer &peak)
{
    if (!components.matchBlur)
        return {peak, std::nullopt};
    // Finished already for the early end's check: the same spot finishes the same.
    if (const FinishedSpot *early = finishedEarlyAt(peak.placement))
        return early->finished;
    InvariantFitness &fullResolution = pyramid.fitnessAt(0);
    const bool outerFrame = components.finish.outerFrame;
    BlurMatch matched = RefineWithMatchedBlur(fullResolution, peak.placement, space.poses, outerFrame);
    countEvaluations(matched.evaluations);
    if (!components.finish.pastShrinkBoundary)
        return {answerOf(matched.refined), matched};
    if (const std::optional<ContinuousPlacement> beyond = pastShrinkBoundary(matched.refined.placement)) {
        matched = RefineWithMatchedBlur(fullResolution, *beyond, space.poses, outerFrame);
        countEvaluations(matched.evaluations);
    }
    return {answerOf(matched.refined), matched};
}

std::optional<ContinuousPlacement> CorrelationStrategy::pastShrinkBoundary(const ContinuousPlacement &placement)
{
    const int shrink = TemplateShrinkForScale(placement.scale);
    if (shrink == 1)
        return std::nullopt;
    const double boundary = ScaleWhereShrinkHalves(shrink);
    if (placement.scale < boundary * (1.0 - ShrinkBoundaryReach) || boundary > space.poses.scaleMax)
        return std::nullopt;
    InvariantFitness sameTemplate = pyramid.fitnessAt(0).withTemplateShrunkAtLeast(shrink);
    const RefineResult onward = refinePlacement(sameTemplate, placement, {.poses = space.poses, .followRidges = true});
    countEvaluations(onward.evaluations);
    // Never worse than where it started, by the same template.
    if (onward.placement.scale < boundary)
        return std::nullopt;
    return onward.placement;
}

void CorrelationStrategy::keepInstances(std::vector<FinishRow> &rows, const std::vector<std::size_t> &finishing)
{
    std::vector<FinishedPeak> finishes;
    for (const std::size_t position : finishing)
        finishes.push_back(*rows[position].finished);
    const std::vector<double> scores = comparableScores(finishes);
    // The best finished first; of equals, the better before finishing.
    std::vector<std::size_t> order(finishes.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return scores[a] > scores[b]; });
    order.resize(std::min(order.size(), static_cast<std::size_t>(instanceCount)));
    for (std::size_t k = 0; k < order.size(); ++k)
        rows[finishing[order[k]]].instance = k;
}

std::vector<double> CorrelationStrategy::comparableScores(const std::vector<FinishedPeak> &peaks)
{
    if (components.finish.sameTemplateRanking)
        if (std::optional<std::vector<double>> same = sameTemplateCorrelations(peaks))
            return *std::move(same);
    std::vector<double> scores;
    for (const FinishedPeak &peak : peaks)
        scores.push_back(peak.answer.fitness);
    return scores;
}

std::optional<std::vector<double>> CorrelationStrategy::sameTemplateCorrelations(const std::vector<FinishedPeak> &peaks)
{
    int mostShrunk = 1;
    for (const FinishedPeak &peak : peaks)
        mostShrunk = std::max(mostShrunk, TemplateShrinkForScale(peak.answer.placement.scale));
    const bool shrinksDiffer = std::any_of(peaks.begin(), peaks.end(), [&](const FinishedPeak &peak) {
        return TemplateShrinkForScale(peak.answer.placement.scale) != mostShrunk;
    });
    if (!shrinksDiffer)
        return std::nullopt;
    InvariantFitness &fullResolution = pyramid.fitnessAt(0);
    InvariantFitness sameTemplate = fullResolution.withTemplateShrunkAtLeast(mostShrunk);
    std::vector<double> correlations;
    for (const FinishedPeak &peak : peaks)
        correlations.push_back(peak.match ? CorrelationAsMatched(fullResolution, *peak.match, mostShrunk, space.poses)
                                          : sameTemplate.correlation(peak.answer.placement));
    return correlations;
}

std::vector<SearchAnswer> CorrelationStrategy::judgedInstances(const std::vector<FinishRow> &rows)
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
    const ChanceBackground &chance = chanceBackground();
    for (std::size_t rank = 0; rank < ranked.size(); ++rank) {
        if (!ranked[rank]->instance)
            continue;
        SearchAnswer &instance = kept[*ranked[rank]->instance];
        instance = ranked[rank]->finished->answer;
        instance.presence = JudgePresence(EvidenceFor(distinctPeaks, rank, pool.shareOnFootprint(instance.placement),
                                                      chance, readShareAt(instance.placement)),
                                          chance);
    }
    return kept;
}
