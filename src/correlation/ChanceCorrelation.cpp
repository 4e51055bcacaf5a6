#include "ChanceCorrelation.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

namespace {

// The radical inverse of `index` in `base`: the index's digits mirrored
// behind the point, which fills [0, 1) evenly.
double radicalInverse(int index, int base)
{
    double inverse = 0.0;
    double weight = 1.0 / base;
    for (int i = index; i > 0; i /= base) {
        inverse += (i % base) * weight;
        weight /= base;
    }
    return inverse;
}

} // namespace

double FisherZ(double correlation)
{
    // A perfect correlation would be infinitely far; beyond this no picture
    // of 8-bit levels tells two answers apart.
    constexpr double Closest = 0.9999;
    return std::atanh(std::clamp(correlation, -Closest, Closest));
}

ChanceScores SampleChanceScores(InvariantFitness &fitness, int count, const PoseRange &poses, const StopRequest &stop)
{
    ChanceScores scores;
    const double freeWidth = std::max(0, fitness.pictureWidth() - fitness.templateWidth());
    const double freeHeight = std::max(0, fitness.pictureHeight() - fitness.templateHeight());
    double sum = 0.0;
    double squares = 0.0;
    int taken = 0;
    for (int i = 1; i <= count && !stop.requested(); ++i) {
        ++taken;
        // Bases 2, 3, 5 and 7: one prime each, so that no two coordinates move together.
        const ContinuousPlacement placement{freeWidth * radicalInverse(i, 2), freeHeight * radicalInverse(i, 3),
                                            poses.scaleMin + (poses.scaleMax - poses.scaleMin) * radicalInverse(i, 5),
                                            poses.angleMinDeg
                                                + (poses.angleMaxDeg - poses.angleMinDeg) * radicalInverse(i, 7)};
        const double z = FisherZ(fitness.correlation(placement));
        sum += z;
        squares += z * z;
    }
    if (taken > 1) {
        scores.meanZ = sum / taken;
        scores.sdZ = std::sqrt(std::max(0.0, (squares - sum * scores.meanZ) / (taken - 1)));
    }
    scores.placements = taken;
    return scores;
}

TemplateInformation TemplateInformationOf(const InvariantFitness &fitness)
{
    const int width = fitness.templateWidth();
    const int height = fitness.templateHeight();
    const int channels = fitness.channels();
    // The levels read, channel after channel; in colour a neighbour pair's
    // difference is that of all the channels the correlation reads.
    const std::size_t planeSize = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    constexpr double Masked = std::numeric_limits<double>::quiet_NaN();
    std::vector<double> levels(planeSize * static_cast<std::size_t>(channels), Masked);
    double squares = 0.0;
    for (int channel = 0; channel < channels; ++channel)
        for (int i = 0; i < fitness.unmaskedCount(); ++i) {
            const double level = fitness.templateLevel(i, channel);
            levels[channel * planeSize + static_cast<std::size_t>(fitness.templateRow(i)) * width
                   + fitness.templateColumn(i)] = level;
            squares += level * level;
        }
    // Differences between unmasked neighbours, across and down.
    std::vector<double> energies;
    auto add = [&](std::size_t a, std::size_t b) {
        if (std::isnan(levels[a]) || std::isnan(levels[b]))
            return;
        double energy = 0.0;
        for (int channel = 0; channel < channels; ++channel) {
            const double difference = levels[a + channel * planeSize] - levels[b + channel * planeSize];
            energy += difference * difference;
        }
        energies.push_back(energy);
    };
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c) {
            const std::size_t here = static_cast<std::size_t>(r) * width + c;
            if (c + 1 < width)
                add(here, here + 1);
            if (r + 1 < height)
                add(here, here + width);
        }
    double differenceSquares = 0.0;
    double energySquares = 0.0;
    for (double energy : energies) {
        differenceSquares += energy;
        energySquares += energy * energy;
    }
    TemplateInformation information;
    const int count = fitness.unmaskedCount();
    // Per level read: in colour the channels' levels are counted too.
    const double variance = count > 0 ? squares / (static_cast<double>(count) * channels) : 0.0;
    const double differenceVariance =
        energies.empty() ? 0.0 : differenceSquares / (static_cast<double>(energies.size()) * channels);
    // Below a hundredth of a gray level nothing is left to correlate.
    constexpr double FlatVariance = 1e-4;
    if (variance < FlatVariance || differenceVariance <= 0.0) {
        information.correlationLength = std::numeric_limits<double>::infinity();
        return information;
    }
    // Neighbours of a field with correlation length l differ by about
    // sqrt(2 / l^2) of its deviation (a smooth field's rule, good enough to rank templates).
    const double length = std::sqrt(2.0 * variance / differenceVariance);
    information.correlationLength = std::clamp(length, 0.5, static_cast<double>(std::max(1, std::min(width, height))));
    // A smooth template holds few values apart; one whose detail sits in a
    // few pixels (a lone corner on black) holds few however sharp they are:
    // the participation ratio of the neighbour differences counts those.
    const double sharing = differenceSquares * differenceSquares / energySquares;
    information.independentPixels =
        std::min(count / (information.correlationLength * information.correlationLength), sharing);
    return information;
}

double IndependentPlacements(const InvariantFitness &fitness, const TemplateInformation &information,
                             const PoseRange &poses)
{
    const double length = std::isfinite(information.correlationLength) ? information.correlationLength
                                                                         : std::min(fitness.templateWidth(),
                                                                                    fitness.templateHeight());
    const double side = std::max(1, std::min(fitness.templateWidth(), fitness.templateHeight()));
    const double shifts = std::max(1.0, static_cast<double>(fitness.pictureWidth()) * fitness.pictureHeight()
                                            / (length * length));
    const double scales = 1.0 + (poses.scaleMax - poses.scaleMin) * side / (2.0 * length);
    const double turns =
        1.0 + (poses.angleMaxDeg - poses.angleMinDeg) * std::numbers::pi / 180.0 * side / (2.0 * length);
    return shifts * scales * turns;
}
