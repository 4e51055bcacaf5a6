/*
 * Scores placements with the evaluator's own fitness and answers with the fittest elite noted
 * during a run. Whether `space` is set decides which genome is searched, and the genotype class
 * and gene length both follow it, so they agree.
 */
#include "AbsoluteDifferenceStrategy.h"

#include "PlacementGenome.h"

#include <algorithm>

AbsoluteDifferenceStrategy::AbsoluteDifferenceStrategy(TEvalFitness &evaluator, int bitsPerCoordinate)
    : evaluator(evaluator)
{
    // Leaves `space` null, which selects the evaluator's own 8-bit genome.
    if (bitsPerCoordinate == 8)
        return;
    space = std::make_unique<FinePlacementSpace>();
    space->bitsPerCoordinate = bitsPerCoordinate;
    space->pictureWidth = evaluator.FPictureWidth;
    space->pictureHeight = evaluator.FPictureHeight;
    space->score = [&evaluator](const ContinuousPlacement &p) {
        return evaluator.CalcFitness(0, p.x, p.y, p.angleDeg, p.scale);
    };
}

TGenoTypeClass AbsoluteDifferenceStrategy::genoTypeClass()
{
    return space ? FineGenoTypeClass(*space) : PlacementGenoTypeClass(evaluator);
}

int AbsoluteDifferenceStrategy::geneLength() const
{
    return space ? space->geneLength() : PlacementGeneLength;
}

SearchAnswer AbsoluteDifferenceStrategy::noteCandidate(const TGenoType &elite)
{
    candidates.push_back({PlacementOf(elite), elite.Fitness(), FitnessMeasure::AbsoluteDifference, std::nullopt});
    return candidates.back();
}

// Needs at least one noteCandidate() since the last forget(): with no candidates there is no
// element to return.
SearchAnswer AbsoluteDifferenceStrategy::finish()
{
    // The earliest of equally good populations wins.
    return *std::max_element(candidates.begin(), candidates.end(),
                             [](const SearchAnswer &a, const SearchAnswer &b) { return a.fitness < b.fitness; });
}
