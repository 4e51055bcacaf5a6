// The correlation for photographs: placements scored on the pyramid's
// coarsest level (or at full resolution; over a range across scale 1 some
// populations search the scales below 1, which need a finer level),
// each population's elite refined when it ends, the best distinct ones
// followed down to full resolution, and the answer refined against a matched
// blur, as the components choose.
#pragma once

#include "BlurMatch.h"
#include "CorrelationPyramid.h"
#include "FinePlacementGenome.h"
#include "MatchingStrategy.h"
#include "Presence.h"

#include <functional>
#include <optional>
#include <vector>

// The pyramid a correlation search of `configuration` scores on (one level
// without the pyramid component); `picture` and `templ` are read in colour,
// with the template's alpha. Built once, it can serve every engine of a batch.
CorrelationPyramid correlationPyramidFor(const SearchConfiguration &configuration, const QImage &picture,
                                         const QImage &templ);
// Its coarsest level's shrink factor, for a template of that size.
int correlationCoarsestFactor(const SearchConfiguration &configuration, int templateWidth, int templateHeight);

class CorrelationStrategy : public MatchingStrategy {
public:
    // On correlationPyramidFor(configuration, picture, templ).
    CorrelationStrategy(const SearchConfiguration &configuration, const QImage &picture, const QImage &templ);
    // On `levels`, made by correlationPyramidFor for this configuration; a
    // copy of a shared pyramid shares its pictures.
    CorrelationStrategy(const SearchConfiguration &configuration, CorrelationPyramid levels);

    // Each new population searches the band of scale furthest behind its
    // share of the populations, counted since the last forget.
    TGenoTypeClass genoTypeClass() override;
    int geneLength() const override { return space.geneLength(); }
    bool confirmGoal(const TGenoType &elite, double stopFitness) override;
    SearchAnswer noteCandidate(const TGenoType &elite) override;
    SearchAnswer finish() override;
    std::vector<SearchAnswer> instances() const override { return found; }
    void forget() override;
    void resetEvaluations() override;
    // Settled when the presence model, judging the best distinct candidates
    // at full resolution (the bestCandidates followed down from their
    // levels), one for each instance asked for, against the other distinct
    // candidates so far, is at least SureConfidence sure of the answer, or,
    // with several instances asked for, judges every one of them present.
    bool answerSettled() override;

private:
    // Scales searched on one level of the pyramid. A range reaching below
    // scale 1 shrinks the template there and keeps the search on a finer
    // level; the scales from 1 up then get a band of their own on the
    // coarser level the template allows them.
    struct ScaleBand {
        FinePlacementSpace space;
        int level = 0;
        // Its share of the whole range's scales, and so of the populations.
        double share = 1.0;
    };
    void makeBands(const PoseRange &poses);
    const ScaleBand &currentBand() const { return bands[bandInSearch]; }
    // A population's elite, the level it was scored on, and its fitness at
    // full resolution before any refinement there.
    struct Candidate {
        SearchAnswer answer;
        int level = 0;
        double fullResolutionFitness = 0.0;
        // Found by the screen of ring profiles, not by a population.
        bool screened = false;
        // At full resolution, once followed down there (followedOnce).
        std::optional<SearchAnswer> followed;
    };
    // The screen's candidates, the same for every run on these pictures,
    // and what finding them cost, counted in every run's evaluations.
    struct Screened {
        std::vector<Candidate> candidates;
        std::int64_t evaluations = 0;
    };
    // `found` on `level`, refined there when the components say so, noted
    // with its full-resolution fitness.
    const Candidate &addCandidate(SearchAnswer found, int level, bool screened);
    // Before the first population: the screen's placements on each band's
    // level join the candidates (and every later run's), when the
    // components and the range of angles ask for it.
    void screenRings();
    // Whether the screen's placements join before the first population
    // (over a wide range of angles, or for several instances), or once the
    // populations have spent a third of the restarts.
    bool screensAtFirstPopulation() const;
    bool screensPartWay() const;
    // The screen's placements on each band's level, added to the
    // candidates, and what they cost, counted.
    Screened screenNow();
    // The best distinct peaks of every part of the pose grid (ScreenPoseGrid
    // over the whole range) join `screened`'s candidates, each refined on the
    // level of its band: wherever the ring screen joins, with the components'
    // poseGridScreen.
    void addPoseGridPeaks(Screened &screened);
    // The screen's placements join this run's candidates part way.
    void screenPartWay();
    // Whether earlier populations ended near `placement` often enough that,
    // looking for several instances, a new one leaves it alone.
    bool visitedOften(const ContinuousPlacement &placement) const;
    // The share of the template the full-resolution correlation reads at
    // `placement` (InvariantFitness::read).
    double readShareAt(const ContinuousPlacement &placement);
    // The share of the candidates whose placement lies on `placement`'s footprint.
    double shareOnFootprint(const ContinuousPlacement &placement) const;
    // Populations that put the template in about the same place count once.
    bool sameSpot(const ContinuousPlacement &a, const ContinuousPlacement &b) const;
    static std::vector<SearchAnswer> answersOf(const std::vector<Candidate> &noted);
    // The candidates worth following down: the `perBand(band)` best distinct
    // spots of each band on its own level, and the best at full resolution
    // as scored (the early end judges it, and an occluded template's true
    // place can rank below many wrong ones on the shrunk picture).
    std::vector<std::size_t> bestCandidates(const std::function<std::size_t(const ScaleBand &)> &perBand) const;
    // The index of the candidate best at full resolution as scored, the first of equals.
    std::size_t bestAtFullResolution() const;
    // The candidates `band`'s populations gave (the screen's left out).
    long populationsOf(const ScaleBand &band) const;
    // The indices of the `most` best distinct candidates on `band`'s level,
    // best first by their fitness there.
    std::vector<std::size_t> bestOfBand(const ScaleBand &band, std::size_t most) const;
    // The candidate at `index` followed down to full resolution: once, for
    // the early end and the finish alike.
    const SearchAnswer &followedOnce(std::size_t index);
    // With `correlations` the candidates' (by index): the best `count`
    // distinct of them, each judged against the distinct peaks below.
    std::vector<Presence> judgedDistinctPeaks(const std::vector<double> &correlations, int count);
    // A candidate scored on `level`, refined down to full resolution (as it is at level 0).
    SearchAnswer followedDown(const SearchAnswer &candidate, int level);
    // Each band's best distinct candidates, and the best at full resolution
    // as scored, each refined down from its level to full resolution, best
    // first.
    std::vector<SearchAnswer> peaksDown();
    // A peak as finished, and the match that finished it (none without the
    // matched blur).
    struct FinishedPeak {
        SearchAnswer answer;
        std::optional<BlurMatch> match;
    };
    // Refined against a matched blur when the components say so.
    FinishedPeak finished(const SearchAnswer &peak);
    // Whether the answer judged `unfinished` from `correlations` (present,
    // not sure) is sure once finished against its matched blur.
    bool sureOnceFinished(std::vector<double> correlations, const Presence &unfinished);
    // A spot the early end's check finished: the peak followed down there,
    // and as finished.
    struct FinishedSpot {
        SearchAnswer followed;
        FinishedPeak finished;
    };
    // What orders the finished peaks: their fitnesses, or, where their
    // scales shrink the template differently, their correlations taken
    // again with the most shrunk of those templates: a shrunk template is
    // smoother, and a noisy one correlates higher shrunk at a wrong place
    // than whole at its own.
    std::vector<double> comparableScores(const std::vector<FinishedPeak> &peaks);
    // The peaks' correlations with the most shrunk of their templates (on
    // the picture as each was matched, when finished), where their scales
    // shrink the template differently; none where they do not.
    std::optional<std::vector<double>> sameTemplateCorrelations(const std::vector<FinishedPeak> &peaks);
    // Just below a scale where the template's shrink changes, a peak may
    // belong above it: the shrunk template is smoother than the whole one
    // and scores a little higher, so no refinement crosses up. Refined on
    // with the shrunk template, which compares both sides, the placement
    // beyond the boundary when it gets there.
    std::optional<ContinuousPlacement> pastShrinkBoundary(const ContinuousPlacement &placement);
    // From the peaks at full resolution, best first: the answer, then
    // distinct peaks up to the configured instances, each finished and
    // judged against the distinct peaks left out. The peaks at `levelBests`
    // (followed down from the best on their levels) are finished whatever
    // their rank, within the catch-up of the best.
    std::vector<SearchAnswer> distinctInstances(const std::vector<SearchAnswer> &peaks,
                                                const std::vector<ContinuousPlacement> &levelBests);
    const ChanceBackground &chanceBackground();
    static SearchAnswer answerOf(const RefineResult &result);

    CorrelationComponents components;
    int instanceCount;
    int templateWidth;
    int templateHeight;
    int templateSide;
    // The configured restarts: the screen's part way is read from them.
    int restarts;
    CorrelationPyramid pyramid;
    // Its poses bound every refinement, the pyramid's and the blur's too.
    FinePlacementSpace space;
    // One band of the whole range, or two; made once, as genotypes point at their spaces.
    std::vector<ScaleBand> bands;
    std::size_t bandInSearch = 0;
    // With their level's fitness; full-resolution placements.
    std::vector<Candidate> candidates;
    // With the pyramid: the elite that reached the goal, refined to full resolution.
    std::optional<SearchAnswer> goalAtFullResolution;
    // The screen where it joins before the first population: settled at the
    // first run's first population (empty where nothing is screened then),
    // and whether this run counted its cost.
    std::optional<Screened> screenedAtStart;
    bool screenCounted = false;
    // Where it joins part way: found when a run first gets there, and
    // whether it joined this run.
    std::optional<Screened> screenedPartWay;
    bool partWayJoined = false;
    // The same for every run on these pictures: measured when first judged.
    std::optional<ChanceBackground> background;
    // What the last finish found, the answer first.
    std::vector<SearchAnswer> found;
    // Since the last forget.
    std::vector<FinishedSpot> spotsFinishedEarly;
};
