// Which of a search's distinct peaks are finished (refined against the
// matched blur) before its instances are chosen. Finishing is dear, so only
// the peaks that may still overtake the best are.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

struct FinishingRule {
    // At least this many are finished, whatever their scores.
    int instances = 1;
    // At most this many of each ranking are finished.
    int mostFinished = 1;
    // A peak this far below the best in correlation cannot overtake it.
    double catchUp = 0.0;
};

// `correlations`: the distinct peaks' correlations, best first. Where their
// scales shrink the template differently, `sameTemplate` holds their
// correlations with one template (the most shrunk), which rank them
// differently: the best of that ranking are finished too. The peaks at
// `levelBests` (positions: the best where their populations searched, on a
// shrunk picture that a blurred template fits best at its true place) are
// finished whatever their rank, within the catch-up of the best. The
// positions finished, the best by correlation first.
std::vector<std::size_t> PeaksToFinish(const std::vector<double> &correlations,
                                       const std::optional<std::vector<double>> &sameTemplate,
                                       const FinishingRule &rule, const std::vector<std::size_t> &levelBests = {});
