// When a robust run may end before its restarts are spent: a rule over the
// table of its candidates so far, at full resolution, that reads nothing
// else. Ending early is what makes the robust preset affordable: on the
// benchmark sets, standing and held out, the same runs found the template
// with half the evaluations.
#pragma once

#include "Presence.h"
#include "RobustTuning.h"
#include "SamePlace.h"

#include <cstddef>
#include <functional>
#include <vector>

struct EarlyEndCandidate {
    ContinuousPlacement placement;
    // At full resolution: as scored there, or as followed down when that is better.
    double correlation = 0.0;
    // The screen's: it counts in no population's agreement.
    bool screened = false;
};

struct EarlyEndRule {
    int instances = 1;
    TemplateSize templ;
};

// The share of the template the correlation reads at a placement (InvariantFitness::read).
using ReadShareAt = std::function<double(const ContinuousPlacement &)>;

// The best `count` distinct candidates by correlation (SameInstance apart),
// best first, each judged against the distinct ones below it (down to
// CopiesBelow + 1 ranks below the last) and by the share of the
// populations' candidates on its footprint. Empty for no candidates.
std::vector<Presence> JudgeDistinctCandidates(const std::vector<EarlyEndCandidate> &candidates, int count,
                                              const TemplateSize &templ, const ChanceBackground &chance,
                                              const ReadShareAt &readShareAt);

struct EarlyEndVerdict {
    // The run may end: more populations would almost surely not change the answer.
    bool settled = false;
    // Looking for one instance, the answer is judged present but not sure:
    // finished against its matched blur it may be (a blurred template
    // correlates low with the sharp picture even at its true place). The
    // index of that candidate, the best, the first of equals.
    bool presentNotSure = false;
    std::size_t best = 0;
};

// Settled at once on a flat background (nothing to find: absent, whatever
// the populations do); looking for one instance, when the best distinct
// candidate is SureConfidence sure; looking for several, when that many
// distinct candidates are judged present (with fewer copies than asked for
// the populations search on, as one may reach a copy late). Not settled for
// no candidates.
EarlyEndVerdict JudgeEarlyEnd(const std::vector<EarlyEndCandidate> &candidates, const EarlyEndRule &rule,
                              const ChanceBackground &chance, const ReadShareAt &readShareAt);
