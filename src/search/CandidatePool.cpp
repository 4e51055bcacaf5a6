#include "CandidatePool.h"

#include "RobustTuning.h"

#include <algorithm>

long CandidatePool::populations() const
{
    return std::count_if(noted.begin(), noted.end(), [](const Candidate &c) { return !c.screened; });
}

long CandidatePool::populationsOn(int level) const
{
    return std::count_if(noted.begin(), noted.end(),
                         [&](const Candidate &c) { return !c.screened && c.level == level; });
}

std::size_t CandidatePool::bestAtFullResolution() const
{
    const auto best = std::max_element(noted.begin(), noted.end(), [](const Candidate &a, const Candidate &b) {
        return a.fullResolutionFitness < b.fullResolutionFitness;
    });
    return static_cast<std::size_t>(best - noted.begin());
}

std::vector<std::size_t> CandidatePool::bestOnLevel(int level, std::size_t most) const
{
    std::vector<std::size_t> onLevel;
    for (std::size_t index = 0; index < noted.size(); ++index)
        if (noted[index].level == level)
            onLevel.push_back(index);
    std::stable_sort(onLevel.begin(), onLevel.end(), [&](std::size_t a, std::size_t b) {
        return noted[a].answer.fitness > noted[b].answer.fitness;
    });
    std::vector<std::size_t> best;
    for (const std::size_t index : onLevel) {
        if (best.size() == most)
            break;
        if (std::none_of(best.begin(), best.end(), [&](std::size_t other) {
                return SameSpot(noted[other].answer.placement, noted[index].answer.placement, templ);
            }))
            best.push_back(index);
    }
    return best;
}

std::vector<std::size_t> CandidatePool::worthFollowing(const std::vector<int> &levels,
                                                       const std::function<std::size_t(int)> &perLevel) const
{
    std::vector<std::size_t> bests;
    for (const int level : levels)
        for (const std::size_t index : bestOnLevel(level, perLevel(level)))
            if (std::find(bests.begin(), bests.end(), index) == bests.end())
                bests.push_back(index);
    if (const std::size_t best = bestAtFullResolution(); std::find(bests.begin(), bests.end(), best) == bests.end())
        bests.push_back(best);
    return bests;
}

double CandidatePool::shareOnFootprint(const ContinuousPlacement &placement) const
{
    return ShareOnFootprint(
        noted, [](const Candidate &candidate) { return candidate.answer.placement; }, placement, templ);
}

bool CandidatePool::visitedOften(const ContinuousPlacement &placement) const
{
    int visits = 0;
    for (const Candidate &candidate : noted)
        if (NearSpot(placement, candidate.answer.placement, templ) && ++visits == VisitsBeforeLeftAlone)
            return true;
    return false;
}

void CandidatePool::sortBestFirst()
{
    std::stable_sort(noted.begin(), noted.end(),
                     [](const Candidate &a, const Candidate &b) { return a.answer.fitness > b.answer.fitness; });
}

std::vector<SearchAnswer> CandidatePool::answers() const
{
    std::vector<SearchAnswer> all;
    for (const Candidate &candidate : noted)
        all.push_back(candidate.answer);
    return all;
}
