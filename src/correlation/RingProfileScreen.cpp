#include "RingProfileScreen.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

// The mean of `levelOf(channel)` over the channels read; in gray the level itself.
template <class LevelOf>
double channelMean(int channels, LevelOf levelOf)
{
    if (channels == 1)
        return levelOf(0);
    double sum = 0.0;
    for (int channel = 0; channel < channels; ++channel)
        sum += levelOf(channel);
    return sum / channels;
}

// Sums over the pixels within radius r of a centre, as a smooth function of
// r: a pixel at distance d counts from nothing at r = d - 1/2 to wholly at
// r = d + 1/2. Kept at the half radii, within[j] for r = j - 1/2, between
// which it is linear: pixels are added to the shell of their distance
// (shellOf) and then accumulated outwards.
struct ShellSums {
    explicit ShellSums(int outermostShell) : within(static_cast<std::size_t>(outermostShell) + 2, 0.0) {}

    static int shellOf(double distance) { return static_cast<int>(std::ceil(distance + 0.5)); }
    int shells() const { return static_cast<int>(within.size()) - 1; }
    void accumulate() { std::partial_sum(within.begin(), within.end(), within.begin()); }

    std::vector<double> within;
};

// Where a radius falls among the half radii of ShellSums.
struct RadiusPoint {
    std::size_t shell = 0;
    double fraction = 0.0;

    RadiusPoint(double radius, int shells)
    {
        const double t = std::clamp(radius + 0.5, 0.0, static_cast<double>(shells));
        shell = std::min(static_cast<std::size_t>(t), static_cast<std::size_t>(shells - 1));
        fraction = t - static_cast<double>(shell);
    }
    double of(const std::vector<double> &within) const
    {
        return within[shell] * (1.0 - fraction) + within[shell + 1] * fraction;
    }
};

// The rings out from a centre at one scale: their bounds, and one over the
// pixels each holds.
struct Rings {
    std::vector<RadiusPoint> bounds;
    std::vector<double> perPixel;

    Rings(int rings, double width, const ShellSums &pixels)
    {
        for (int k = 0; k <= rings; ++k)
            bounds.emplace_back(width * k, pixels.shells());
        for (int k = 0; k < rings; ++k) {
            const double count = bounds[k + 1].of(pixels.within) - bounds[k].of(pixels.within);
            perPixel.push_back(count > 0.0 ? 1.0 / count : 0.0);
        }
    }
};

// What keeps as the template turns: each ring's mean gray level, and how
// much the levels vary along it.
struct RingProfile {
    std::vector<double> means;
    std::vector<double> variances;
};

// Each ring's mean and variance, inner ring first, to `take(k, mean,
// variance)`; each bound read once, as the rings share them.
template <typename Take>
void forEachRing(const ShellSums &levels, const ShellSums &squares, const Rings &rings, Take take)
{
    double innerLevels = rings.bounds.front().of(levels.within);
    double innerSquares = rings.bounds.front().of(squares.within);
    for (std::size_t k = 0; k < rings.perPixel.size(); ++k) {
        const double outerLevels = rings.bounds[k + 1].of(levels.within);
        const double outerSquares = rings.bounds[k + 1].of(squares.within);
        const double mean = (outerLevels - innerLevels) * rings.perPixel[k];
        take(k, mean, (outerSquares - innerSquares) * rings.perPixel[k] - mean * mean);
        innerLevels = outerLevels;
        innerSquares = outerSquares;
    }
}

RingProfile profileOf(const ShellSums &levels, const ShellSums &squares, const Rings &rings)
{
    RingProfile profile;
    forEachRing(levels, squares, rings, [&](std::size_t, double mean, double variance) {
        profile.means.push_back(mean);
        profile.variances.push_back(variance);
    });
    return profile;
}

// Zero mean and unit length, or all zero when the values are all alike.
void standardise(std::vector<double> &values)
{
    const double mean = std::accumulate(values.begin(), values.end(), 0.0) / static_cast<double>(values.size());
    double squares = 0.0;
    for (double &value : values) {
        value -= mean;
        squares += value * value;
    }
    const double norm = std::sqrt(squares);
    for (double &value : values)
        value = norm > 0.0 ? value / norm : 0.0;
}

// Sums of a profile's values against a standardised one's, to correlate
// them without storing the values.
struct Correlator {
    double dot = 0.0;
    double sum = 0.0;
    double squares = 0.0;

    void add(double value, double standardised)
    {
        dot += value * standardised;
        sum += value;
        squares += value * value;
    }
    double correlation(std::size_t count) const
    {
        const double spread = squares - sum * sum / static_cast<double>(count);
        return spread > 0.0 ? dot / std::sqrt(spread) : 0.0;
    }
};

struct Spot {
    int x = 0;
    int y = 0;
    double scale = 1.0;
    double score = -1.0;
    // The scale of the next best peak of the score over the scales (0 if
    // none): a profile may fit about as well at two scales, and only the
    // angles tell which is the template.
    double otherScale = 0.0;
};

// The spots no other within two places beats (the first of equals wins), best first.
std::vector<Spot> localBests(const std::vector<Spot> &spots, int width, int height)
{
    constexpr int Reach = 2;
    std::vector<Spot> bests;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const Spot &spot = spots[static_cast<std::size_t>(y) * width + x];
            bool best = spot.score > -1.0;
            for (int dy = -Reach; best && dy <= Reach; ++dy)
                for (int dx = -Reach; best && dx <= Reach; ++dx) {
                    const int nx = x + dx;
                    const int ny = y + dy;
                    if ((dx == 0 && dy == 0) || nx < 0 || ny < 0 || nx >= width || ny >= height)
                        continue;
                    const double other = spots[static_cast<std::size_t>(ny) * width + nx].score;
                    const bool earlier = dy < 0 || (dy == 0 && dx < 0);
                    best = earlier ? spot.score > other : spot.score >= other;
                }
            if (best)
                bests.push_back(spot);
        }
    std::stable_sort(bests.begin(), bests.end(), [](const Spot &a, const Spot &b) { return a.score > b.score; });
    return bests;
}

std::vector<double> scalesOf(const PoseRange &poses, double logStep)
{
    const double span = std::log(poses.scaleMax / poses.scaleMin);
    const int steps = std::max(1, static_cast<int>(std::ceil(span / logStep)));
    std::vector<double> scales;
    for (int i = 0; i <= steps; ++i)
        scales.push_back(poses.scaleMin * std::exp(span * i / steps));
    return scales;
}

// The ring profiles of the picture on one level matched against the
// template's, point by point.
class PictureRings {
public:
    PictureRings(const InvariantFitness &level, int reach, const std::vector<double> &scales, int rings,
                 double levelRingWidth, const RingProfile &templateProfile)
        : width(level.pictureWidth())
        , height(level.pictureHeight())
        , reach(reach)
        , paddedWidth(width + 2 * reach)
        , padded(static_cast<std::size_t>(paddedWidth) * (height + 2 * reach))
        , levels(ShellSums::shellOf(reach))
        , squares(ShellSums::shellOf(reach))
        , scales(scales)
        , templateProfile(templateProfile)
    {
        // Beyond its edges the picture repeats its edge pixels. A colour
        // picture's rings are those of its channels' mean: rings of
        // brightness tell where to look, the correlation tells the colours.
        const std::size_t stride = static_cast<std::size_t>(width) + 1;
        for (int y = 0; y < height + 2 * reach; ++y)
            for (int x = 0; x < paddedWidth; ++x) {
                const std::size_t at = static_cast<std::size_t>(std::clamp(y - reach, 0, height - 1)) * stride
                                     + static_cast<std::size_t>(std::clamp(x - reach, 0, width - 1));
                padded[static_cast<std::size_t>(y) * paddedWidth + x] =
                    channelMean(level.channels(), [&](int channel) { return level.picturePlane(channel)[at]; });
            }
        ShellSums pixels(ShellSums::shellOf(reach));
        shellOffsets.resize(static_cast<std::size_t>(pixels.shells()));
        for (int dy = -reach; dy <= reach; ++dy)
            for (int dx = -reach; dx <= reach; ++dx) {
                const int shell = ShellSums::shellOf(std::hypot(dx, dy));
                if (shell >= pixels.shells())
                    continue;
                shellOffsets[static_cast<std::size_t>(shell)].push_back(static_cast<std::ptrdiff_t>(dy) * paddedWidth
                                                                        + dx);
                pixels.within[static_cast<std::size_t>(shell)] += 1.0;
            }
        pixels.accumulate();
        for (const double scale : scales)
            ringsAtScale.emplace_back(rings, levelRingWidth * scale, pixels);
    }

    // How well the profile about level pixel (x, y) matches the template's
    // at its best scale: the mean of the correlations of the means and of
    // the variances.
    Spot spotAt(int x, int y)
    {
        const double *centre = padded.data() + static_cast<std::ptrdiff_t>(y + reach) * paddedWidth + x + reach;
        for (std::size_t shell = 0; shell < shellOffsets.size(); ++shell) {
            double levelSum = 0.0;
            double squareSum = 0.0;
            for (const std::ptrdiff_t offset : shellOffsets[shell]) {
                const double level = centre[offset];
                levelSum += level;
                squareSum += level * level;
            }
            levels.within[shell] = levelSum;
            squares.within[shell] = squareSum;
        }
        levels.within.back() = 0.0;
        squares.within.back() = 0.0;
        levels.accumulate();
        squares.accumulate();

        Spot spot{x, y};
        double otherScore = -1.0;
        double before = -2.0;
        bool rising = true;
        // A peak of the score over the scales ends where the score falls.
        const auto peakAt = [&](std::size_t s) {
            if (before > spot.score) {
                otherScore = spot.score;
                spot.otherScale = spot.score > -1.0 ? spot.scale : 0.0;
                spot.score = before;
                spot.scale = scales[s];
            } else if (before > otherScore) {
                otherScore = before;
                spot.otherScale = scales[s];
            }
        };
        for (std::size_t s = 0; s < scales.size(); ++s) {
            const double score = scoreAt(ringsAtScale[s]);
            if (rising && score < before)
                peakAt(s - 1);
            rising = score >= before;
            before = score;
        }
        if (rising)
            peakAt(scales.size() - 1);
        return spot;
    }

private:
    double scoreAt(const Rings &rings) const
    {
        Correlator means;
        Correlator variances;
        forEachRing(levels, squares, rings, [&](std::size_t k, double mean, double variance) {
            means.add(mean, templateProfile.means[k]);
            variances.add(variance, templateProfile.variances[k]);
        });
        const std::size_t count = rings.perPixel.size();
        return (means.correlation(count) + variances.correlation(count)) / 2.0;
    }

    int width;
    int height;
    int reach;
    int paddedWidth;
    std::vector<double> padded;
    // Offsets from a point into the padded picture, shell by shell.
    std::vector<std::vector<std::ptrdiff_t>> shellOffsets;
    ShellSums levels;
    ShellSums squares;
    const std::vector<double> &scales;
    std::vector<Rings> ringsAtScale;
    const RingProfile &templateProfile;
};

// The template's ring profile, standardised: its unmasked pixels at full
// resolution, about its centre (`centreX`, `centreY`).
RingProfile templateProfileOf(const InvariantFitness &full, double centreX, double centreY, double radius,
                              int rings)
{
    ShellSums levels(ShellSums::shellOf(radius));
    ShellSums squares(ShellSums::shellOf(radius));
    ShellSums pixels(ShellSums::shellOf(radius));
    for (int i = 0; i < full.unmaskedCount(); ++i) {
        const auto shell = static_cast<std::size_t>(
            ShellSums::shellOf(std::hypot(full.templateColumn(i) - centreX, full.templateRow(i) - centreY)));
        if (shell >= levels.within.size() - 1)
            continue;
        const double gray = channelMean(full.channels(), [&](int channel) { return full.templateLevel(i, channel); });
        levels.within[shell] += gray;
        squares.within[shell] += gray * gray;
        pixels.within[shell] += 1.0;
    }
    levels.accumulate();
    squares.accumulate();
    pixels.accumulate();
    RingProfile profile = profileOf(levels, squares, Rings(rings, radius / rings, pixels));
    standardise(profile.means);
    standardise(profile.variances);
    return profile;
}

// The best `count` spots of the level, best first: every other point
// first, a quarter of the work, then every point around the best of those.
std::vector<Spot> bestSpots(PictureRings &picture, int width, int height, int count, const StopRequest &stop)
{
    const int sparseWidth = (width + 1) / 2;
    const int sparseHeight = (height + 1) / 2;
    std::vector<Spot> sparse(static_cast<std::size_t>(sparseWidth) * sparseHeight);
    for (int y = 0; y < sparseHeight; ++y) {
        // A row of spots is the screen's unit of work between checks.
        if (stop.requested())
            return {};
        for (int x = 0; x < sparseWidth; ++x)
            sparse[static_cast<std::size_t>(y) * sparseWidth + x] = picture.spotAt(2 * x, 2 * y);
    }
    std::vector<Spot> sparseBest = localBests(sparse, sparseWidth, sparseHeight);
    // Twice the spots kept: a sparse point's score is only near its best.
    sparseBest.resize(std::min(sparseBest.size(), 2 * static_cast<std::size_t>(count)));
    std::vector<Spot> best;
    for (const Spot &around : sparseBest) {
        if (stop.requested())
            break;
        Spot closest = around;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const int x = around.x + dx;
                const int y = around.y + dy;
                if ((dx == 0 && dy == 0) || x < 0 || y < 0 || x >= width || y >= height)
                    continue;
                const Spot spot = picture.spotAt(x, y);
                if (spot.score > closest.score)
                    closest = spot;
            }
        best.push_back(closest);
    }
    std::stable_sort(best.begin(), best.end(), [](const Spot &a, const Spot &b) { return a.score > b.score; });
    best.resize(std::min(best.size(), static_cast<std::size_t>(count)));
    return best;
}

// The screen of one part of the scales: `spots` centres, each at its best
// scale, and their best angles, to `screen`.
void screenPart(CorrelationPyramid &pyramid, int level, const PoseRange &poses, int spots,
                const RingScreenOptions &options, RingScreen &screen)
{
    const InvariantFitness &full = pyramid.fitnessAt(0);
    const int factor = pyramid.factor(level);
    // The template's centre, about which placements turn and scale.
    const double centreX = full.templateWidth() / 2.0;
    const double centreY = full.templateHeight() / 2.0;
    const double radius = std::min(full.templateWidth(), full.templateHeight()) / 2.0;
    // Rings a level pixel wide or more at the smallest scale.
    const int rings = std::max(2, static_cast<int>(radius * poses.scaleMin / factor));
    const RingProfile templateProfile = templateProfileOf(full, centreX, centreY, radius, rings);

    const std::vector<double> scales = scalesOf(poses, options.logScaleStep);
    const int reach = static_cast<int>(std::ceil(radius / factor * poses.scaleMax)) + 1;
    const InvariantFitness &onLevel = pyramid.fitnessAt(level);
    PictureRings picture(onLevel, reach, scales, rings, radius / rings / factor, templateProfile);
    const std::vector<Spot> best =
        bestSpots(picture, onLevel.pictureWidth(), onLevel.pictureHeight(), spots, options.stop);

    // The angles, tried at the best spots only.
    const double span = std::min(360.0, poses.angleMaxDeg - poses.angleMinDeg);
    const int angles = std::max(1, static_cast<int>(std::ceil(options.anglesPerTurn * span / 360.0)));
    for (const Spot &spot : best) {
        if (options.stop.requested())
            return;
        // Level pixel p covers full-resolution points f * p .. f * p + f - 1.
        const double x = factor * spot.x + (factor - 1) / 2.0 - centreX;
        const double y = factor * spot.y + (factor - 1) / 2.0 - centreY;
        ScreenedPlacement placement{{x, y, spot.scale, 0.0}, -2.0};
        for (const double scale : {spot.scale, spot.otherScale}) {
            if (scale <= 0.0)
                continue;
            for (int a = 0; a < angles; ++a) {
                const ContinuousPlacement tried{x, y, scale, poses.angleMinDeg + span * (a + 0.5) / angles};
                const double correlation = pyramid.correlation(level, tried);
                ++screen.evaluations;
                if (correlation > placement.correlation)
                    placement = {tried, correlation};
            }
        }
        screen.placements.push_back(placement);
    }
}

} // namespace

RingScreen ScreenByRingProfiles(CorrelationPyramid &pyramid, int level, const PoseRange &poses, int keep,
                                const RingScreenOptions &options)
{
    // Scales split evenly in their logarithm into parts no wider than the
    // widest ratio (a range of just that ratio, such as 0.5 to 1, stays
    // whole despite rounding), the centres shared among them.
    const double logSpan = std::log(poses.scaleMax / poses.scaleMin);
    const int parts = std::max(1, static_cast<int>(std::ceil(logSpan / std::log(options.widestScaleRatio) - 1e-9)));
    const int spotsPerPart = (options.spots + parts - 1) / parts;
    const auto bound = [&](int part) {
        return part == parts ? poses.scaleMax : poses.scaleMin * std::exp(logSpan * part / parts);
    };
    RingScreen screen;
    for (int part = 0; part < parts && !options.stop.requested(); ++part) {
        PoseRange partPoses = poses;
        partPoses.scaleMin = bound(part);
        partPoses.scaleMax = bound(part + 1);
        screenPart(pyramid, level, partPoses, spotsPerPart, options, screen);
    }
    // Scored alike on the level, the parts' placements compare as they are.
    std::stable_sort(screen.placements.begin(), screen.placements.end(),
                     [](const ScreenedPlacement &a, const ScreenedPlacement &b) {
                         return a.correlation > b.correlation;
                     });
    screen.placements.resize(std::min(screen.placements.size(), static_cast<std::size_t>(keep)));
    return screen;
}
