#include "PeaksToFinish.h"

#include <algorithm>
#include <numeric>

namespace {

// The first `rule.mostFinished` of `ranked` (positions, best first by
// `scores`) that lie within the catch-up of the best, and at least the
// first `least`, added to `finished` once each.
void addWithinCatchUp(const std::vector<std::size_t> &ranked, const std::vector<double> &scores, std::size_t least,
                      const FinishingRule &rule, std::vector<std::size_t> &finished)
{
    // A negative `mostFinished` becomes 0 before the cast, which would otherwise make it huge.
    const std::size_t most = std::max(least, static_cast<std::size_t>(std::max(rule.mostFinished, 0)));
    for (std::size_t k = 0; k < ranked.size() && k < most; ++k) {
        const std::size_t position = ranked[k];
        // With `least` 1, `catchUp` 0.05 and scores 0.90, 0.87, 0.80, the third is below 0.85 and
        // ends the loop; the rest rank no higher.
        if (k >= least && scores[position] < scores[ranked.front()] - rule.catchUp)
            break;
        // A position already there still uses up one of the `most`.
        if (std::find(finished.begin(), finished.end(), position) == finished.end())
            finished.push_back(position);
    }
}

} // namespace

std::vector<std::size_t> PeaksToFinish(const std::vector<double> &correlations,
                                       const std::optional<std::vector<double>> &sameTemplate,
                                       const FinishingRule &rule, const std::vector<std::size_t> &levelBests)
{
    std::vector<std::size_t> finished;
    if (correlations.empty())
        return finished;
    std::vector<std::size_t> byCorrelation(correlations.size());
    std::iota(byCorrelation.begin(), byCorrelation.end(), 0);
    addWithinCatchUp(byCorrelation, correlations, static_cast<std::size_t>(std::max(rule.instances, 1)), rule,
                     finished);
    if (sameTemplate) {
        std::vector<std::size_t> bySameTemplate = byCorrelation;
        std::stable_sort(bySameTemplate.begin(), bySameTemplate.end(),
                         [&](std::size_t a, std::size_t b) { return (*sameTemplate)[a] > (*sameTemplate)[b]; });
        addWithinCatchUp(bySameTemplate, *sameTemplate, 0, rule, finished);
    }
    for (const std::size_t position : byCorrelation)
        if (correlations[position] >= correlations.front() - rule.catchUp
            && std::find(levelBests.begin(), levelBests.end(), position) != levelBests.end()
            && std::find(finished.begin(), finished.end(), position) == finished.end())
            finished.push_back(position);
    return finished;
}
