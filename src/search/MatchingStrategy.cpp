/*
 * Picks the strategy by the configuration's measure; only the absolute difference one is handed
 * the evaluator.
 */
#include "MatchingStrategy.h"

#include "AbsoluteDifferenceStrategy.h"
#include "CorrelationStrategy.h"

std::unique_ptr<MatchingStrategy> makeMatchingStrategy(const SearchConfiguration &configuration,
                                                       TEvalFitness &evaluator, const QImage &picture,
                                                       const QImage &templ, const CorrelationPyramid *prepared)
{
    // Tested before the plain correlation case, which would match too and build a second pyramid;
    // `picture` and `templ` go unread here.
    if (configuration.measure == FitnessMeasure::Correlation && prepared != nullptr)
        return std::make_unique<CorrelationStrategy>(configuration, *prepared);
    if (configuration.measure == FitnessMeasure::Correlation)
        return std::make_unique<CorrelationStrategy>(configuration, picture, templ);
    return std::make_unique<AbsoluteDifferenceStrategy>(evaluator, configuration.bitsPerCoordinate);
}
