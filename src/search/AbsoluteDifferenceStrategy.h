// The sum of absolute gray differences: the exact search on the 8-bit
// genome, or the same measure on a finer genome. The answer is the best
// elite of the run's populations, unrefined.
#pragma once

#include "FinePlacementGenome.h"
#include "MatchingStrategy.h"

#include <vector>

class AbsoluteDifferenceStrategy : public MatchingStrategy {
public:
    // `evaluator` must outlive the strategy.
    AbsoluteDifferenceStrategy(TEvalFitness &evaluator, int bitsPerCoordinate);

    TGenoTypeClass genoTypeClass() override;
    int geneLength() const override;
    bool confirmGoal(const TGenoType &, double) override { return true; }
    SearchAnswer noteCandidate(const TGenoType &elite) override;
    SearchAnswer finish() override;
    void forget() override { candidates.clear(); }

private:
    TEvalFitness &evaluator;
    // Only for a genome other than the exact 8-bit one.
    std::unique_ptr<FinePlacementSpace> space;
    std::vector<SearchAnswer> candidates;
};
