// How placements are scored and how a run's answer is finished: the part of
// a search that differs between the exact sum of differences and the
// correlation for photographs. SearchEngine keeps the loop, the restarts and
// the observers; everything that knows a measure lives behind this.
#pragma once

#include "SearchAnswer.h"
#include "SearchConfiguration.h"
#include "SimpleGaCore.h"
#include "StopRequest.h"

#include <QImage>

#include <cstdint>
#include <memory>
#include <vector>

class CorrelationPyramid;
class TEvalFitness;

class MatchingStrategy {
public:
    virtual ~MatchingStrategy() = default;

    // The genotypes of a new population and their gene length.
    virtual TGenoTypeClass genoTypeClass() = 0;
    virtual int geneLength() const = 0;
    // Whether an elite that reached `stopFitness` where it is scored also
    // does at full resolution; a confirmed one is kept for the answer.
    virtual bool confirmGoal(const TGenoType &elite, double stopFitness) = 0;
    // A population ends (a restart, or the end of the run): its elite is a
    // candidate for the answer. Returns the candidate at full resolution, its
    // placement and that placement's fitness there, for a face to show how
    // the run is going; what the answer is finished from is not changed by it.
    virtual SearchAnswer noteCandidate(const TGenoType &elite) = 0;
    // The answer from what was noted since forget(); at least one candidate.
    virtual SearchAnswer finish() = 0;
    // After finish(): the answer and the other distinct placements the
    // configuration asks for, best first; empty when the strategy finds only one.
    virtual std::vector<SearchAnswer> instances() const { return {}; }
    // Asked at a stall before a restart: whether the candidates noted so far
    // settle the answer, so that more populations would almost surely not
    // change it and the run may end.
    virtual bool answerSettled() { return false; }
    // A new run: drops what was noted.
    virtual void forget() = 0;

    // The fitness evaluations made beyond the populations' (goal
    // confirmations, refinements, the pyramid descent, the matched blur)
    // since the last resetEvaluations(); a count that costs nothing to keep.
    std::int64_t evaluations() const { return evaluationsMade; }
    // Before a run: a strategy that keeps work from an earlier run on the
    // same pictures counts it again in the new one, so that a run's count
    // is the same wherever it ran.
    virtual void resetEvaluations() { evaluationsMade = 0; }

    // What ends its long steps early (the finish, refinements, the screen,
    // the chance background): each then returns what it has, and nothing
    // cut short is kept for a later run.
    virtual void watchStop(StopRequest request) { stop = request; }

protected:
    void countEvaluations(std::int64_t count) { evaluationsMade += count; }

    StopRequest stop;

private:
    std::int64_t evaluationsMade = 0;
};

// The strategy of `configuration` on the evaluator's pictures; `picture` and
// `templ` are the colour originals the correlation reads (alpha included).
// The evaluator must outlive the strategy. `prepared`, when given, is
// correlationPyramidFor(configuration, picture, templ) made beforehand: the
// correlation then scores on a copy of it instead of building its own.
std::unique_ptr<MatchingStrategy> makeMatchingStrategy(const SearchConfiguration &configuration,
                                                       TEvalFitness &evaluator, const QImage &picture,
                                                       const QImage &templ,
                                                       const CorrelationPyramid *prepared = nullptr);
