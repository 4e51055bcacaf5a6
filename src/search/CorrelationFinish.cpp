// How a correlation search's answer is finished when the run ends: each
// band's best distinct candidates followed down to full resolution, the
// best few peaks refined against a matched blur and compared like with
// like, and the instances chosen and judged.
#include "CorrelationStrategy.h"

#include "BlurMatch.h"
#include "Footprint.h"
#include "PeaksToFinish.h"
#include "ShrinkByBoxes.h"

#include <algorithm>
#include <limits>
#include <numeric>
#include <utility>

namespace {

// With the matched blur, the distinct peaks finished before the answer is
// chosen: at most this many, and only those that correlate within
// BlurCatchUp of the best. On the benchmark sets a blurred template's true
// place, 0.02 below a wrong one at full resolution, rose by 0.05 to 0.08
// against its matched blur; a clean template's wrong peaks lie further below.
constexpr int PeaksFinishedBeforeChoosing = 8;
constexpr double BlurCatchUp = 0.05;

// Among hundreds of populations, the one that reached the true place may
// rank low among them on the shrunk pictures (a noisy or occluded template
// scores many wrong places nearly as high there): beyond the components'
// candidates, one more of a band's candidates is followed down for every
// this many of its populations. On the benchmark's largest picture over
// every turn the true candidate ranked 8th and 24th of 500 populations.
constexpr long PopulationsPerFollowedCandidate = 10;

// A blurred template matches the shrunk picture, itself smoother, best at
// its true place, where at full resolution the sharp picture ranks that
// place below many wrong ones (10th of 12 peaks for a held-out blurred coin):
// each band's best distinct candidates on its own level, this many, are
// finished whatever their rank at full resolution (PeaksToFinish).
constexpr std::size_t LevelBestsFinished = 2;

// A finished peak this close below a scale where the template's shrink
// changes (as a share of that scale) is tried beyond it.
constexpr double ShrinkBoundaryReach = 0.01;

} // namespace

SearchAnswer CorrelationStrategy::finish()
{
    // The earliest of equally good candidates wins.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate &a, const Candidate &b) { return a.answer.fitness > b.answer.fitness; });
    // The coarsest band is the last; when it searched full resolution, every band did.
    if (bands.back().level == 0) {
        found = distinctInstances(answersOf(candidates), {});
        return found.front();
    }
    const std::vector<SearchAnswer> peaks = peaksDown();
    std::vector<ContinuousPlacement> levelBests;
    for (const ScaleBand &band : bands)
        for (const std::size_t index : bestOfBand(band, LevelBestsFinished))
            levelBests.push_back(followedOnce(index).placement);
    found = distinctInstances(peaks, levelBests);
    return found.front();
}

CorrelationStrategy::FinishedPeak CorrelationStrategy::finished(const SearchAnswer &peak)
{
    if (!components.matchBlur || stop.requested())
        return {peak, std::nullopt};
    // Finished already for the early end's check: the same peak finishes the same.
    for (const FinishedSpot &spot : spotsFinishedEarly)
        if (spot.followed.placement == peak.placement && spot.followed.fitness == peak.fitness)
            return spot.finished;
    InvariantFitness &fullResolution = pyramid.fitnessAt(0);
    BlurMatch matched = RefineWithMatchedBlur(fullResolution, peak.placement, space.poses, stop);
    countEvaluations(matched.evaluations);
    if (const std::optional<ContinuousPlacement> beyond = pastShrinkBoundary(matched.refined.placement)) {
        matched = RefineWithMatchedBlur(fullResolution, *beyond, space.poses, stop);
        countEvaluations(matched.evaluations);
    }
    return {answerOf(matched.refined), matched};
}

std::vector<double> CorrelationStrategy::comparableScores(const std::vector<FinishedPeak> &peaks)
{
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
    for (const FinishedPeak &peak : peaks) {
        // Each blurs the picture again: once stopped, the fitnesses order them.
        if (stop.requested())
            return std::nullopt;
        correlations.push_back(peak.match ? CorrelationAsMatched(fullResolution, *peak.match, mostShrunk, space.poses)
                                          : sameTemplate.correlation(peak.answer.placement));
    }
    return correlations;
}

std::optional<ContinuousPlacement> CorrelationStrategy::pastShrinkBoundary(const ContinuousPlacement &placement)
{
    const int shrink = TemplateShrinkForScale(placement.scale);
    const double boundary = 2.0 / shrink;
    if (shrink == 1 || placement.scale < boundary * (1.0 - ShrinkBoundaryReach) || boundary > space.poses.scaleMax
        || stop.requested())
        return std::nullopt;
    InvariantFitness sameTemplate = pyramid.fitnessAt(0).withTemplateShrunkAtLeast(shrink);
    const RefineResult onward =
        refinePlacement(sameTemplate, placement, {.poses = space.poses, .followRidges = true, .stop = stop});
    countEvaluations(onward.evaluations);
    // Never worse than where it started, by the same template.
    if (onward.placement.scale < boundary)
        return std::nullopt;
    return onward.placement;
}

std::vector<SearchAnswer> CorrelationStrategy::answersOf(const std::vector<Candidate> &noted)
{
    std::vector<SearchAnswer> answers;
    for (const Candidate &candidate : noted)
        answers.push_back(candidate.answer);
    return answers;
}

std::vector<SearchAnswer> CorrelationStrategy::peaksDown()
{
    std::vector<SearchAnswer> peaks;
    if (goalAtFullResolution)
        peaks.push_back(*goalAtFullResolution);
    // Each band's best, as their fitnesses on different levels do not compare,
    // and the best at full resolution, which the early end judged too.
    const auto perBand = [this](const ScaleBand &band) {
        return static_cast<std::size_t>(
            std::max<long>({1, components.candidates, populationsOf(band) / PopulationsPerFollowedCandidate}));
    };
    for (const std::size_t index : bestCandidates(perBand))
        peaks.push_back(followedOnce(index));
    // The first of equally good peaks, as the goal's before the others, stays first.
    std::stable_sort(peaks.begin(), peaks.end(),
                     [](const SearchAnswer &a, const SearchAnswer &b) { return a.fitness > b.fitness; });
    return peaks;
}

std::vector<SearchAnswer> CorrelationStrategy::distinctInstances(const std::vector<SearchAnswer> &peaks,
                                                                 const std::vector<ContinuousPlacement> &levelBests)
{
    std::vector<ContinuousPlacement> placements;
    for (const SearchAnswer &peak : peaks)
        placements.push_back(peak.placement);
    // Against its matched blur a peak may overtake one a little above it (a
    // blurred template scores its true place low on the sharp picture), so
    // the best few are finished before the instances are chosen.
    const int finishing = std::max(instanceCount, components.matchBlur ? PeaksFinishedBeforeChoosing : 1);
    const DistinctPlacements distinct = SuppressOverlapping(placements, finishing, templateWidth, templateHeight);
    // Best first, as SuppressOverlapping keeps the instances before the others.
    std::vector<std::size_t> all = distinct.instances;
    all.insert(all.end(), distinct.elsewhere.begin(), distinct.elsewhere.end());
    std::vector<double> distinctCorrelations;
    std::vector<FinishedPeak> unfinished;
    for (const std::size_t index : all) {
        distinctCorrelations.push_back(InvariantFitness::correlationOfFitness(peaks[index].fitness));
        unfinished.push_back({peaks[index], std::nullopt});
    }
    // A shrunk template is smoother, and its wrong places can outscore a
    // whole one's true place: by the same template that may overtake too.
    const std::optional<std::vector<double>> sameTemplate =
        components.matchBlur ? sameTemplateCorrelations(unfinished) : std::nullopt;
    std::vector<std::size_t> levelBestPositions;
    for (std::size_t position = 0; position < all.size(); ++position)
        if (std::find(levelBests.begin(), levelBests.end(), peaks[all[position]].placement) != levelBests.end())
            levelBestPositions.push_back(position);
    std::vector<std::size_t> finishedIndices;
    for (const std::size_t position : PeaksToFinish(distinctCorrelations, sameTemplate,
                                                    {instanceCount, finishing, BlurCatchUp}, levelBestPositions))
        finishedIndices.push_back(all[position]);
    std::vector<FinishedPeak> finishes;
    for (const std::size_t index : finishedIndices)
        finishes.push_back(finished(peaks[index]));
    const std::vector<double> scores = comparableScores(finishes);
    // The best finished first; of equals, the better before finishing.
    std::vector<std::size_t> order(finishes.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return scores[a] > scores[b]; });
    order.resize(std::min(order.size(), static_cast<std::size_t>(instanceCount)));
    // Every distinct peak, the instances as finished (the answer's matched
    // blur is part of its score), the others as followed down, best first.
    struct Ranked {
        double correlation;
        std::size_t instance;
    };
    constexpr std::size_t NoInstance = std::numeric_limits<std::size_t>::max();
    std::vector<std::size_t> instanceOf(peaks.size(), NoInstance);
    for (std::size_t k = 0; k < order.size(); ++k)
        instanceOf[finishedIndices[order[k]]] = k;
    std::vector<Ranked> ranked;
    for (const std::size_t index : all) {
        const std::size_t instance = instanceOf[index];
        ranked.push_back({InvariantFitness::correlationOfFitness(
            (instance == NoInstance ? peaks[index] : finishes[order[instance]].answer).fitness),
                          instance});
    }
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const Ranked &a, const Ranked &b) { return a.correlation > b.correlation; });
    std::vector<double> distinctPeaks;
    for (const Ranked &peak : ranked)
        distinctPeaks.push_back(peak.correlation);
    const ChanceBackground &chance = chanceBackground();
    std::vector<SearchAnswer> kept;
    for (const std::size_t i : order)
        kept.push_back(finishes[i].answer);
    // Stopped before chance was measured: nothing to judge presence by.
    if (chance.cutShort)
        return kept;
    for (std::size_t rank = 0; rank < ranked.size(); ++rank) {
        if (ranked[rank].instance == NoInstance)
            continue;
        SearchAnswer &instance = kept[ranked[rank].instance];
        instance.presence = JudgePresence(EvidenceFor(distinctPeaks, rank, shareOnFootprint(instance.placement), chance,
                                                      readShareAt(instance.placement)),
                                          chance);
    }
    return kept;
}

