#include "Presence.h"

#include <algorithm>
#include <cmath>

namespace {

// Enough placements to know the chance spread within a few per cent, at a
// small share of a run's correlations.
constexpr int ChancePlacements = 512;

// A logistic model on the margin, the template's information and the
// peak's own correlation, fitted by `tools/measure_presence.py fit` on the
// training runs (docs/confidence.md). The other evidence is reported but
// left out: it did not predict better there (populations agreeing even
// misleads: a smooth template's broad wrong hill draws many populations).
constexpr double Intercept = -19.965;
constexpr double MarginWeight = 0.269;
constexpr double InformationWeight = 7.380;
constexpr double LogCorrelationZWeight = 9.618;

} // namespace

double ChanceBackground::expectedBestChanceZ() const
{
    return scores.meanZ + scores.sdZ * std::sqrt(2.0 * std::log(std::max(1.0, independentPlacements)));
}

ChanceBackground MeasureChanceBackground(InvariantFitness &fitness, const PoseRange &poses, const StopRequest &stop)
{
    ChanceBackground background;
    background.scores = SampleChanceScores(fitness, ChancePlacements, poses, stop);
    background.cutShort = background.scores.placements < ChancePlacements;
    // The template's information costs a pass over its pixels: a run that
    // stops judges nothing by it.
    if (background.cutShort)
        return background;
    background.information = TemplateInformationOf(fitness);
    background.independentPlacements = IndependentPlacements(fitness, background.information, poses);
    return background;
}

PresenceEvidence EvidenceFor(const std::vector<double> &distinctPeaks, std::size_t rank, double populationsAgreeing,
                             const ChanceBackground &background, double readShare)
{
    PresenceEvidence evidence;
    evidence.populationsAgreeing = populationsAgreeing;
    if (background.flat() || rank >= distinctPeaks.size())
        return evidence;
    const double sd = background.scores.sdZ;
    const double bestChance = background.expectedBestChanceZ();
    auto zAt = [&](std::size_t k) { return k < distinctPeaks.size() ? FisherZ(distinctPeaks[k]) : bestChance; };
    const double z = zAt(rank);
    evidence.aboveChance = (z - bestChance) / sd;
    double standing = -MarginCap * sd;
    for (std::size_t k = rank; k <= rank + CopiesBelow && k < distinctPeaks.size(); ++k)
        standing = std::max(standing, (zAt(k) - zAt(k + 1)) - (z - zAt(k)));
    evidence.margin = std::clamp(standing / sd, -MarginCap, MarginCap);
    // An occluded template's true place correlates near 1 without the covered
    // corner; with the penalty it would read as a middling whole fit.
    const double ownZ = readShare < 1.0 ? FisherZ(distinctPeaks[rank] + OccludedCornerPenalty) : z;
    evidence.templateInformation = std::log10(background.information.independentPixels * readShare);
    evidence.logCorrelationZ = std::log(std::max(MinimalZ, ownZ));
    return evidence;
}

Presence JudgePresence(const PresenceEvidence &evidence, const ChanceBackground &background)
{
    Presence presence;
    presence.evidence = evidence;
    if (background.flat())
        return presence;
    const double logit = Intercept + MarginWeight * evidence.margin
        + InformationWeight * evidence.templateInformation + LogCorrelationZWeight * evidence.logCorrelationZ;
    presence.confidence = 1.0 / (1.0 + std::exp(-logit));
    presence.present = presence.confidence >= 0.5;
    return presence;
}
