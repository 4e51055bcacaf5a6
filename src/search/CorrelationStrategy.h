// The correlation for photographs: placements scored on the pyramid's
// coarsest level (or at full resolution; over a range across scale 1 some
// populations search the scales below 1, which need a finer level),
// each population's elite refined when it ends, the best distinct ones
// followed down to full resolution, and the answer refined against a matched
// blur, as the components choose.
#pragma once

#include "CandidatePool.h"
#include "CorrelationPyramid.h"
#include "EarlyEnd.h"
#include "FinePlacementGenome.h"
#include "Finisher.h"
#include "MatchingStrategy.h"
#include "Presence.h"
#include "ScreenSchedule.h"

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

// A run meets the robust search's stages in this order:
//  1. screen:    before a population, the ring screen's spots join the
//                candidates when they are due (ScreenSchedule), and with
//                them the pose grid's peaks when the components ask for it;
//  2. evolve:    the population searches the band of scale furthest behind
//                its share, scored on that band's level (genoTypeClass);
//  3. note:      its best, refined there, joins the candidates
//                (noteCandidate, CandidatePool);
//  4. end early: at a stall, the best candidates followed down to full
//                resolution settle the answer or not (answerSettled, EarlyEnd);
//  5. follow:    when the run ends, the best candidates of each band followed
//                down to full resolution (finish, peaksDown);
//  6. finish:    the distinct peaks that may overtake the best refined with
//                the finishing corrections (Finisher);
//  7. instances: the best finished kept as the instances asked for, each
//                judged present or absent against the other peaks (Finisher).
class CorrelationStrategy : public MatchingStrategy {
public:
    // On correlationPyramidFor(configuration, picture, templ).
    CorrelationStrategy(const SearchConfiguration &configuration, const QImage &picture, const QImage &templ);
    // On `levels`, made by correlationPyramidFor for this configuration; a
    // copy of a shared pyramid shares its pictures.
    CorrelationStrategy(const SearchConfiguration &configuration, CorrelationPyramid levels);

    // The screen's spots join when due; the new population searches the
    // band of scale furthest behind its share of the populations, counted
    // since the last forget.
    TGenoTypeClass genoTypeClass() override;
    int geneLength() const override { return space.geneLength(); }
    bool confirmGoal(const TGenoType &elite, double stopFitness) override;
    SearchAnswer noteCandidate(const TGenoType &elite) override;
    SearchAnswer finish() override;
    std::vector<SearchAnswer> instances() const override { return found; }
    void forget() override;
    void resetEvaluations() override;
    void watchStop(StopRequest request) override;
    // JudgeEarlyEnd over the candidates at full resolution, the best of each
    // band followed down there, and, for one instance judged present but not
    // sure, the best once finished against its matched blur.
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
    // The band the next population searches.
    const ScaleBand &bandFurthestBehind() const;
    // The band a population's genotype searched: its genotypes share the band's space.
    const ScaleBand &bandOf(const TGenoType &elite) const;
    std::vector<int> bandLevels() const;

    // `found` on `level`, refined there when the components say so, with its
    // full-resolution fitness; the refinement's cost added to `cost`.
    Candidate candidateOn(SearchAnswer found, int level, bool screened, std::int64_t &cost);
    // The ring screen's placements on each band's level, as candidates.
    Screened screenNow();
    // The best distinct peaks of every part of the pose grid over the whole
    // range (ScreenPoseGrid), each refined on its band's level, as candidates.
    Screened poseGridNow();
    // Spots that join now, their cost counted.
    void join(const Screened &screened);

    // The candidate at `index` followed down to full resolution: once, for
    // the early end and the finish alike.
    const SearchAnswer &followedOnce(std::size_t index);
    // A candidate scored on `level`, refined down to full resolution (as it is at level 0).
    SearchAnswer followedDown(const SearchAnswer &candidate, int level);
    // The early end's table: every candidate at full resolution, those worth
    // following (the best of each band, as many as the evidence for the last
    // instance reads) followed down.
    std::vector<EarlyEndCandidate> earlyEndTable();
    // Whether the best candidate, judged present but not sure, is sure once
    // finished against its matched blur: once a spot, for at most
    // UnsureSpotsFinishedEarly spots.
    bool sureOnceFinished(std::vector<EarlyEndCandidate> table, std::size_t best);
    // Each band's best distinct candidates, and the best at full resolution
    // as scored, each refined down from its level to full resolution, best
    // first.
    std::vector<SearchAnswer> peaksDown();
    // Each band's LevelBestsFinished best on its own level, followed down:
    // finished whatever their rank (FinishCorrections::levelBests).
    std::vector<ContinuousPlacement> levelBests();
    // An instance judged from the distinct peaks' correlations, best first,
    // its rank among them and its placement; nothing when a stop cut the
    // chance background short.
    std::optional<Presence> judgedAt(const std::vector<double> &distinctPeaks, std::size_t rank,
                                     const ContinuousPlacement &placement);
    // The share of the template the full-resolution correlation reads at
    // `placement` (InvariantFitness::read).
    double readShareAt(const ContinuousPlacement &placement);
    const ChanceBackground &chanceBackground();
    static SearchAnswer answerOf(const RefineResult &result);

    CorrelationComponents components;
    int instanceCount;
    TemplateSize templ;
    CorrelationPyramid pyramid;
    // Its poses bound every refinement, the pyramid's and the blur's too.
    FinePlacementSpace space;
    // One band of the whole range, or two; made once, as genotypes point at their spaces.
    std::vector<ScaleBand> bands;
    // Since the last forget; full-resolution placements with their level's fitness.
    CandidatePool pool;
    ScreenSchedule screens;
    // Joins wherever the ring screen's spots join, when the components ask for it.
    ScreenSchedule poseGrid;
    // The same for every run on these pictures: measured when first judged.
    std::optional<ChanceBackground> background;
    Finisher finisher;
    // What the last finish found, the answer first.
    std::vector<SearchAnswer> found;
};
