// The correlation for photographs: placements scored on the pyramid's
// coarsest level (or at full resolution), each population's elite refined
// when it ends, the best distinct ones followed down to full resolution, and
// the answer refined against a matched blur, as the components choose.
#pragma once

#include "CorrelationPyramid.h"
#include "FinePlacementGenome.h"
#include "MatchingStrategy.h"
#include "Presence.h"

#include <optional>
#include <vector>

// The pyramid a correlation search of `configuration` scores on (one level
// without the pyramid component); `picture` and `templ` are read in colour,
// with the template's alpha. Built once, it can serve every engine of a batch.
CorrelationPyramid correlationPyramidFor(const SearchConfiguration &configuration, const QImage &picture,
                                         const QImage &templ);

class CorrelationStrategy : public MatchingStrategy {
public:
    // On correlationPyramidFor(configuration, picture, templ).
    CorrelationStrategy(const SearchConfiguration &configuration, const QImage &picture, const QImage &templ);
    // On `levels`, made by correlationPyramidFor for this configuration; a
    // copy of a shared pyramid shares its pictures.
    CorrelationStrategy(const SearchConfiguration &configuration, CorrelationPyramid levels);

    TGenoTypeClass genoTypeClass() override { return FineGenoTypeClass(space); }
    int geneLength() const override { return space.geneLength(); }
    bool confirmGoal(const TGenoType &elite, double stopFitness) override;
    SearchAnswer noteCandidate(const TGenoType &elite) override;
    SearchAnswer finish() override;
    std::vector<SearchAnswer> instances() const override { return found; }
    void forget() override;

private:
    // The level placements are scored on: the pyramid's coarsest, else 0.
    int searchLevel() const { return components.pyramid ? pyramid.coarsest() : 0; }
    // Whether earlier populations ended near `placement` often enough that,
    // looking for several instances, a new one leaves it alone.
    bool visitedOften(const ContinuousPlacement &placement) const;
    // Populations that put the template in about the same place count once.
    bool sameSpot(const ContinuousPlacement &a, const ContinuousPlacement &b) const;
    // The best distinct candidates, each refined down from the search level
    // to full resolution, best first.
    std::vector<SearchAnswer> peaksDown();
    // Refined against a matched blur when the components say so.
    SearchAnswer finished(const SearchAnswer &peak);
    // From the peaks at full resolution, best first: the answer, then
    // distinct peaks up to the configured instances, each finished and
    // judged against the distinct peaks left out.
    std::vector<SearchAnswer> distinctInstances(const std::vector<SearchAnswer> &peaks);
    const ChanceBackground &chanceBackground();
    static SearchAnswer answerOf(const RefineResult &result);

    CorrelationComponents components;
    int instanceCount;
    int templateWidth;
    int templateHeight;
    int templateSide;
    CorrelationPyramid pyramid;
    // Its poses bound every refinement, the pyramid's and the blur's too.
    FinePlacementSpace space;
    // With the search level's fitness; full-resolution placements.
    std::vector<SearchAnswer> candidates;
    // With the pyramid: the elite that reached the goal, refined to full resolution.
    std::optional<SearchAnswer> goalAtFullResolution;
    // The same for every run on these pictures: measured by the first finish.
    std::optional<ChanceBackground> background;
    // What the last finish found, the answer first.
    std::vector<SearchAnswer> found;
};
