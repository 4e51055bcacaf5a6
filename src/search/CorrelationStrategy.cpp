#include "CorrelationStrategy.h"

#include "BlurMatch.h"
#include "PlacedGenoType.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Two populations' placements are the same spot when their centres lie
// within this share of the template's shorter side, and scale and angle are
// as close.
constexpr double SameSpotShareOfSide = 0.125;
constexpr double SameSpotScale = 0.1;
constexpr double SameSpotAngleDeg = 4.0;

// Without a mask the template's alpha must not count.
QImage templateAsScored(const QImage &templ, bool mask)
{
    return mask ? templ : templ.convertToFormat(QImage::Format_RGB32);
}

} // namespace

CorrelationPyramid correlationPyramidFor(const SearchConfiguration &configuration, const QImage &picture,
                                         const QImage &templ)
{
    const CorrelationComponents &components = configuration.correlation;
    return CorrelationPyramid(picture, templateAsScored(templ, components.mask),
                              components.pyramid ? CoarsestFactor(templ.width(), templ.height()) : 1,
                              components.cornerOcclusion);
}

CorrelationStrategy::CorrelationStrategy(const SearchConfiguration &configuration, const QImage &picture,
                                         const QImage &templ)
    : CorrelationStrategy(configuration, correlationPyramidFor(configuration, picture, templ))
{
}

CorrelationStrategy::CorrelationStrategy(const SearchConfiguration &configuration, CorrelationPyramid levels)
    : components(configuration.correlation)
    , templateSide(std::min(levels.fitnessAt(0).templateWidth(), levels.fitnessAt(0).templateHeight()))
    , pyramid(std::move(levels))
{
    space.bitsPerCoordinate = configuration.bitsPerCoordinate;
    space.pictureWidth = pyramid.fitnessAt(0).pictureWidth();
    space.pictureHeight = pyramid.fitnessAt(0).pictureHeight();
    space.score = [this, level = searchLevel()](const ContinuousPlacement &p) {
        return InvariantFitness::fitnessOf(pyramid.correlation(level, p));
    };
}

SearchAnswer CorrelationStrategy::answerOf(const RefineResult &result)
{
    return {result.placement, InvariantFitness::fitnessOf(result.correlation), FitnessMeasure::Correlation};
}

void CorrelationStrategy::forget()
{
    candidates.clear();
    goalAtFullResolution.reset();
}

bool CorrelationStrategy::confirmGoal(const TGenoType &elite, double stopFitness)
{
    const int level = searchLevel();
    if (level == 0)
        return true;
    const SearchAnswer confirmed = answerOf(pyramid.refineDown(PlacementOf(elite), level));
    if (confirmed.fitness < stopFitness)
        return false;
    // Kept as it stands, so that a run at its goal answers with a placement at the goal.
    goalAtFullResolution = confirmed;
    return true;
}

void CorrelationStrategy::noteCandidate(const TGenoType &elite)
{
    SearchAnswer candidate{PlacementOf(elite), elite.Fitness(), FitnessMeasure::Correlation};
    if (components.refine) {
        const int level = searchLevel();
        const RefineResult result =
            refinePlacement(pyramid.fitnessAt(level), pyramid.toLevel(candidate.placement, level));
        candidate = answerOf(result);
        candidate.placement = pyramid.toFull(result.placement, level);
    }
    candidates.push_back(candidate);
}

bool CorrelationStrategy::sameSpot(const ContinuousPlacement &a, const ContinuousPlacement &b) const
{
    // Equal shifts put equal centres in the same place.
    return std::hypot(a.x - b.x, a.y - b.y) < SameSpotShareOfSide * templateSide
        && std::abs(a.scale - b.scale) < SameSpotScale && std::abs(a.angleDeg - b.angleDeg) < SameSpotAngleDeg;
}

SearchAnswer CorrelationStrategy::finish()
{
    // The earliest of equally good candidates wins.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const SearchAnswer &a, const SearchAnswer &b) { return a.fitness > b.fitness; });
    SearchAnswer answer = searchLevel() == 0 ? candidates.front() : bestDown();
    if (components.matchBlur)
        answer = answerOf(RefineWithMatchedBlur(pyramid.fitnessAt(0), answer.placement).refined);
    return answer;
}

SearchAnswer CorrelationStrategy::bestDown()
{
    const int level = searchLevel();
    std::vector<const SearchAnswer *> followed;
    for (const SearchAnswer &candidate : candidates) {
        if (static_cast<int>(followed.size()) >= std::max(1, components.candidates))
            break;
        if (std::none_of(followed.begin(), followed.end(),
                         [&](const SearchAnswer *other) { return sameSpot(other->placement, candidate.placement); }))
            followed.push_back(&candidate);
    }
    std::optional<SearchAnswer> best = goalAtFullResolution;
    for (const SearchAnswer *candidate : followed) {
        // A refined candidate is at the top of its hill on the search level already.
        const SearchAnswer atFull =
            answerOf(pyramid.refineDown(candidate->placement, components.refine ? level - 1 : level));
        if (!best || atFull.fitness > best->fitness)
            best = atFull;
    }
    return *best;
}
