// The robust search's finish: from the distinct peaks at full resolution,
// those that may still overtake the best are finished against a matched
// blur with the corrections (FinishCorrections), the best of them kept as
// the instances asked for, and each judged. It keeps the spots the early
// end finished, so that the finish reuses them.
#pragma once

#include "BlurMatch.h"
#include "Presence.h"
#include "SamePlace.h"
#include "SearchAnswer.h"
#include "SearchConfiguration.h"
#include "StopRequest.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class Finisher {
public:
    Finisher(const CorrelationComponents &components, int instances, TemplateSize templ, const PoseRange &poses);

    // A peak as finished, and the match that finished it (none without the
    // matched blur).
    struct FinishedPeak {
        SearchAnswer answer;
        std::optional<BlurMatch> match;
    };
    // Judges an instance from the distinct peaks' correlations, best first,
    // its rank among them and its placement; nothing leaves it unjudged.
    using Judge = std::function<std::optional<Presence>(const std::vector<double> &, std::size_t, const ContinuousPlacement &)>;

    // Whether the early end may have another spot finished: with the matched
    // blur, until UnsureSpotsFinishedEarly spots were.
    bool finishesEarly() const;
    // For the early end: `peak` finished on `fullResolution` and kept for the
    // finish, or the spot finished already there (SameSpot); none where
    // finishesEarly() is false. The cost is added to `cost`.
    std::optional<SearchAnswer> finishedEarly(InvariantFitness &fullResolution, const SearchAnswer &peak,
                                              std::int64_t &cost);
    // From `peaks` at full resolution, best first: the answer, then distinct
    // peaks up to the instances asked for, each finished and judged. The
    // peaks at `levelBests` are finished whatever their rank, within the
    // catch-up of the best.
    std::vector<SearchAnswer> instances(InvariantFitness &fullResolution, const std::vector<SearchAnswer> &peaks,
                                        const std::vector<ContinuousPlacement> &levelBests, const Judge &judge,
                                        std::int64_t &cost);
    // A new run: the spots finished early are dropped.
    void forget() { spotsFinishedEarly.clear(); }
    // Once `request` is requested, peaks are no longer refined or compared
    // again: each stays as it was followed down or as far as it got.
    void watchStop(StopRequest request) { stop = request; }

private:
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
    // A spot the early end finished: the peak followed down there, and as finished.
    struct FinishedSpot {
        SearchAnswer followed;
        FinishedPeak finished;
    };
    // How many distinct peaks may be finished: the instances, or with the
    // matched blur PeaksFinishedBeforeChoosing.
    int peaksFinishing() const;
    // The distinct peaks of `peaks` (best first), up to peaksFinishing()
    // instances and the peaks elsewhere after them.
    std::vector<FinishRow> distinctPeaks(const std::vector<SearchAnswer> &peaks) const;
    // The positions of the rows worth finishing (PeaksToFinish), in its order;
    // the peaks at `levelBests` are among them within the catch-up of the best.
    std::vector<std::size_t> chooseToFinish(InvariantFitness &fullResolution, const std::vector<FinishRow> &rows,
                                            const std::vector<ContinuousPlacement> &levelBests);
    // Refined against a matched blur when the components say so, with the
    // corrections that follow it; a spot the early end finished as it was.
    FinishedPeak finished(InvariantFitness &fullResolution, const SearchAnswer &peak, std::int64_t &cost);
    const FinishedSpot *finishedEarlyAt(const ContinuousPlacement &placement) const;
    // Just below a scale where the template's shrink changes, a peak may
    // belong above it: the shrunk template is smoother than the whole one
    // and scores a little higher, so no refinement crosses up. Refined on
    // with the shrunk template, which compares both sides, the placement
    // beyond the boundary when it gets there.
    std::optional<ContinuousPlacement> pastShrinkBoundary(InvariantFitness &fullResolution,
                                                          const ContinuousPlacement &placement, std::int64_t &cost);
    // The best finished rows, as many as the instances asked for, get their ranks.
    void keepInstances(InvariantFitness &fullResolution, std::vector<FinishRow> &rows,
                       const std::vector<std::size_t> &finishing);
    // What orders the finished peaks: their fitnesses, or, where their
    // scales shrink the template differently, their correlations taken
    // again with the most shrunk of those templates: a shrunk template is
    // smoother, and a noisy one correlates higher shrunk at a wrong place
    // than whole at its own.
    std::vector<double> comparableScores(InvariantFitness &fullResolution, const std::vector<FinishedPeak> &peaks);
    // The peaks' correlations with the most shrunk of their templates (on
    // the picture as each was matched, when finished), where their scales
    // shrink the template differently; none where they do not.
    std::optional<std::vector<double>> sameTemplateCorrelations(InvariantFitness &fullResolution,
                                                                const std::vector<FinishedPeak> &peaks);
    // The instances kept, in their order, each judged against the distinct peaks.
    static std::vector<SearchAnswer> judgedInstances(const std::vector<FinishRow> &rows, const Judge &judge);

    bool matchBlur;
    FinishCorrections corrections;
    int instanceCount;
    TemplateSize templ;
    PoseRange poses;
    // Since the last forget: the early end finishes them, the finish reuses them.
    std::vector<FinishedSpot> spotsFinishedEarly;
    StopRequest stop;
};
