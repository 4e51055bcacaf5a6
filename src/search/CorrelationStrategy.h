// The correlation for photographs: placements scored on the pyramid's
// coarsest level (or at full resolution; over a range across scale 1 some
// populations search the scales below 1, which need a finer level),
// each population's elite refined when it ends, the best distinct ones
// followed down to full resolution, and the answer refined against a matched
// blur, as the components choose.
#pragma once

#include "BlurMatch.h"
#include "CandidatePool.h"
#include "CorrelationPyramid.h"
#include "EarlyEnd.h"
#include "FinePlacementGenome.h"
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
//                candidates when they are due (ScreenSchedule);
//  2. evolve:    the population searches the band of scale furthest behind
//                its share, scored on that band's level (genoTypeClass);
//  3. note:      its best, refined there, joins the candidates
//                (noteCandidate, CandidatePool);
//  4. end early: at a stall, the best candidates followed down to full
//                resolution settle the answer or not (answerSettled, EarlyEnd);
//  5. follow:    when the run ends, the best candidates of each band followed
//                down to full resolution (finish, CorrelationFinish.cpp);
//  6. finish:    the best distinct peaks refined with the finishing corrections;
//  7. instances: the best finished kept as the instances asked for, each
//                judged present or absent against the other peaks.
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
    // The finish, stage by stage (CorrelationFinish.cpp).
    // Each band's best distinct candidates, and the best at full resolution
    // as scored, each refined down from its level to full resolution, best
    // first.
    std::vector<SearchAnswer> peaksDown();
    // Each band's LevelBestsFinished best on its own level, followed down:
    // finished whatever their rank (FinishCorrections::levelBests).
    std::vector<ContinuousPlacement> levelBests();
    // A peak as finished, and the match that finished it (none without the
    // matched blur).
    struct FinishedPeak {
        SearchAnswer answer;
        std::optional<BlurMatch> match;
    };
    // One distinct peak through the finish: as followed down, as finished
    // when it was chosen for that, and its rank among the instances kept.
    struct FinishRow {
        SearchAnswer followed;
        std::optional<FinishedPeak> finished;
        std::optional<std::size_t> instance;

        // What ranks it among the distinct peaks: an instance as finished.
        double correlation() const
        {
            return InvariantFitness::correlationOfFitness((instance ? finished->answer : followed).fitness);
        }
    };
    // How many distinct peaks may be finished: the instances, or with the
    // matched blur PeaksFinishedBeforeChoosing.
    int peaksFinishing() const;
    // The distinct peaks of `peaks` (best first), up to peaksFinishing()
    // instances and the peaks elsewhere after them.
    std::vector<FinishRow> distinctPeaks(const std::vector<SearchAnswer> &peaks);
    // The positions of the rows worth finishing (PeaksToFinish), in its order;
    // the peaks at `levelBests` are among them within the catch-up of the best.
    std::vector<std::size_t> chooseToFinish(const std::vector<FinishRow> &rows,
                                            const std::vector<ContinuousPlacement> &levelBests);
    // Refined against a matched blur when the components say so, with the
    // corrections that follow it.
    FinishedPeak finished(const SearchAnswer &peak);
    // The best finished rows, as many as the instances asked for, get their ranks.
    void keepInstances(std::vector<FinishRow> &rows, const std::vector<std::size_t> &finishing);
    // The instances kept, in their order, each judged against the distinct peaks.
    std::vector<SearchAnswer> judgedInstances(const std::vector<FinishRow> &rows);
    // A spot the early end's check finished: the peak followed down there,
    // and as finished.
    struct FinishedSpot {
        SearchAnswer followed;
        FinishedPeak finished;
    };
    // The spot the early end finished at `placement` (SameSpot), if any.
    const FinishedSpot *finishedEarlyAt(const ContinuousPlacement &placement) const;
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
    // The same for every run on these pictures: measured when first judged.
    std::optional<ChanceBackground> background;
    // What the last finish found, the answer first.
    std::vector<SearchAnswer> found;
    // Since the last forget: the early end finishes them, the finish reuses them.
    std::vector<FinishedSpot> spotsFinishedEarly;
};
