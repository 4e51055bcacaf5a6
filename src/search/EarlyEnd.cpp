#include "EarlyEnd.h"

#include "Footprint.h"

#include <algorithm>
#include <numeric>

std::vector<Presence> JudgeDistinctCandidates(const std::vector<EarlyEndCandidate> &candidates, int count,
                                              const TemplateSize &templ, const ChanceBackground &chance,
                                              const ReadShareAt &readShareAt)
{
    std::vector<std::size_t> bestFirst(candidates.size());
    std::iota(bestFirst.begin(), bestFirst.end(), 0);
    std::stable_sort(bestFirst.begin(), bestFirst.end(), [&](std::size_t a, std::size_t b) {
        return candidates[a].correlation > candidates[b].correlation;
    });
    std::vector<ContinuousPlacement> placements;
    for (const std::size_t index : bestFirst)
        placements.push_back(candidates[index].placement);
    const DistinctPlacements distinct = SuppressOverlapping(placements, count, templ.width, templ.height,
                                                            static_cast<std::size_t>(count) + CopiesBelow + 1);
    std::vector<std::size_t> ranks = distinct.instances;
    ranks.insert(ranks.end(), distinct.elsewhere.begin(), distinct.elsewhere.end());
    std::vector<double> distinctPeaks;
    for (const std::size_t rank : ranks)
        distinctPeaks.push_back(candidates[bestFirst[rank]].correlation);
    std::vector<Presence> judged;
    for (std::size_t k = 0; k < distinct.instances.size(); ++k) {
        const ContinuousPlacement &placement = placements[distinct.instances[k]];
        const double agreeing = ShareOnFootprint(
            candidates, [](const EarlyEndCandidate &c) { return c.placement; }, placement, templ);
        judged.push_back(
            JudgePresence(EvidenceFor(distinctPeaks, k, agreeing, chance, readShareAt(placement)), chance));
    }
    return judged;
}

EarlyEndVerdict JudgeEarlyEnd(const std::vector<EarlyEndCandidate> &candidates, const EarlyEndRule &rule,
                              const ChanceBackground &chance, const ReadShareAt &readShareAt)
{
    EarlyEndVerdict verdict;
    if (candidates.empty())
        return verdict;
    if (chance.flat()) {
        verdict.settled = true;
        return verdict;
    }
    const std::vector<Presence> judged = JudgeDistinctCandidates(candidates, rule.instances, rule.templ, chance,
                                                                 readShareAt);
    if (rule.instances == 1) {
        verdict.settled = judged.front().confidence >= SureConfidence;
        verdict.presentNotSure = !verdict.settled && judged.front().present;
        const auto best = std::max_element(candidates.begin(), candidates.end(),
                                           [](const EarlyEndCandidate &a, const EarlyEndCandidate &b) {
                                               return a.correlation < b.correlation;
                                           });
        verdict.best = static_cast<std::size_t>(best - candidates.begin());
        return verdict;
    }
    verdict.settled = static_cast<int>(judged.size()) == rule.instances
        && std::all_of(judged.begin(), judged.end(), [](const Presence &p) { return p.present; });
    return verdict;
}
