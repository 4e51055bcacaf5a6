// Whether an answer is the template's true placement, and how sure that is:
// the answer's correlation weighed against what chance placements of this
// template reach on this picture, against the best distinct other peak, and
// against how much the template holds to be sure with. docs/confidence.md
// derives the features and the calibration of the model.
#pragma once

#include "ChanceCorrelation.h"

#include <optional>
#include <vector>

// What a pair of pictures gives by chance, measured once for every answer on them.
struct ChanceBackground {
    ChanceScores scores;
    TemplateInformation information;
    double independentPlacements = 1.0;
    // Measured on fewer placements than it asks for, as a stop came, and
    // then without the template's information: flat, for the run it ends
    // only.
    bool cutShort = false;

    // Whether nothing varies: a flat template (or picture) places anywhere equally well.
    bool flat() const { return scores.sdZ <= 0.0 || information.independentPixels <= 0.0; }
    // The Fisher z that the best of the independent chance placements is
    // expected to reach: the mean plus sqrt(2 ln M) deviations, the
    // extreme-value rule for M normal draws.
    double expectedBestChanceZ() const;
};

// Measures the background of the correlation `fitness` scores (full
// resolution) over the poses searched; cut short once `stop` is requested.
ChanceBackground MeasureChanceBackground(InvariantFitness &fitness, const PoseRange &poses = SearchedPoses,
                                         const StopRequest &stop = {});

struct PresenceEvidence {
    // How far the answer's Fisher z lies above the best chance placement's
    // expected one, in chance deviations.
    double aboveChance = 0.0;
    // How far this peak stands above what chance gives, in chance
    // deviations, at most MarginCap: over the search's distinct peaks, best
    // first, the largest drop from one to the next, from this one down to
    // CopiesBelow ranks below it, less how far the peak above the drop falls
    // short of this one (the last peak drops to the expected best chance
    // placement). Right below a true placement, or below the other copies of
    // the template that score about as well, chance's peaks begin.
    double margin = 0.0;
    // log10 of the template's independent pixels (of those the correlation
    // reads, with a corner left out).
    double templateInformation = 0.0;
    // The natural log of the peak's own Fisher z (at least MinimalZ): how
    // high it correlates. Weighed by the template's information, it tells a
    // high correlation that few pixels reach by chance from one that many do.
    double logCorrelationZ = 0.0;
    // The share of the search's populations (its restarts) whose best lay
    // on the answer's footprint.
    double populationsAgreeing = 0.0;
};

inline constexpr double MarginCap = 6.0;
inline constexpr double MinimalZ = 1e-3;
inline constexpr int CopiesBelow = 3;

struct Presence {
    // Whether the template is there, at the answer: confidence at least one half.
    bool present = false;
    // The estimated probability that the answer is the template's true placement.
    double confidence = 0.0;
    PresenceEvidence evidence;
};

// The evidence for the answer or instance at `rank` of `distinctPeaks` (the
// search's distinct peaks, best first, as correlations; instances finished);
// `populationsAgreeing` is taken as it is. `readShare` is the share of the
// template the peak's correlation reads (InvariantFitness::read): below 1,
// a corner was left out, and its own correlation is the rest's, without the
// penalty that ranks it below a whole fit, from that share of the
// template's information.
PresenceEvidence EvidenceFor(const std::vector<double> &distinctPeaks, std::size_t rank,
                             double populationsAgreeing, const ChanceBackground &background,
                             double readShare = 1.0);

// The calibrated model on that evidence; absent with confidence 0 on a flat background.
Presence JudgePresence(const PresenceEvidence &evidence, const ChanceBackground &background);
