#include "RobustFitness.h"

#include "ImgHolder.h"
#include "ShrinkByBoxes.h"

#include <QRgb>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <numbers>
#include <optional>
#include <utility>

int GrayLevelOf(QRgb colour)
{
    return 255 - DarknessOf(colour);
}

namespace {

// The corner squares that hold template pixel (c, r), as bits: 0 top left,
// 1 top right, 2 bottom left, 3 bottom right. Each square is the same whole
// number of pixels wide and high, at least OccludedCornerSide of the sides;
// the squares overlap in the middle.
unsigned char CornersHolding(int c, int r, int width, int height)
{
    const int columns = static_cast<int>(std::ceil(OccludedCornerSide * width));
    const int rows = static_cast<int>(std::ceil(OccludedCornerSide * height));
    const bool left = c < columns;
    const bool right = c >= width - columns;
    const bool top = r < rows;
    const bool bottom = r >= height - rows;
    return static_cast<unsigned char>((left && top ? 1U : 0U) | (right && top ? 2U : 0U)
                                      | (left && bottom ? 4U : 0U) | (right && bottom ? 8U : 0U));
}

// The weights of a Gaussian of `sigma` at the offsets -radius .. radius
// (radius 3 sigma, rounded up), summing to 1.
std::vector<double> GaussianWeights(double sigma)
{
    const int radius = static_cast<int>(std::ceil(3.0 * sigma));
    std::vector<double> weights;
    double total = 0.0;
    for (int k = -radius; k <= radius; ++k) {
        weights.push_back(std::exp(-k * k / (2.0 * sigma * sigma)));
        total += weights.back();
    }
    for (double &weight : weights)
        weight /= total;
    return weights;
}

} // namespace

InvariantFitness::InvariantFitness(const QImage &picture, const QImage &templ, bool tolerateCornerOcclusion,
                                   double smallestScale)
{
    const QImage pic = picture.convertToFormat(QImage::Format_ARGB32);
    picWidth = pic.width();
    picHeight = pic.height();
    const int stride = picWidth + 1;
    std::vector<double> levels(static_cast<std::size_t>(stride) * static_cast<std::size_t>(picHeight + 1), 0.0);
    for (int y = 0; y < picHeight; ++y) {
        const auto *in = reinterpret_cast<const QRgb *>(pic.constScanLine(y));
        double *row = levels.data() + static_cast<std::size_t>(y) * stride;
        for (int x = 0; x < picWidth; ++x)
            row[x] = GrayLevelOf(in[x]);
    }
    repeatLastColumnAndRow(levels);
    plane = std::make_shared<const std::vector<double>>(std::move(levels));
    takeTemplate(templ, tolerateCornerOcclusion);
    for (int factor = 2; factor <= TemplateShrinkForScale(smallestScale); factor *= 2)
        shrunkTemplates.push_back(InvariantFitness(*this, ShrinkByBoxes(templ, factor), tolerateCornerOcclusion));
}

InvariantFitness::InvariantFitness(const InvariantFitness &sharing, const QImage &templ, bool tolerateCornerOcclusion)
    : picWidth(sharing.picWidth)
    , picHeight(sharing.picHeight)
    , plane(sharing.plane)
{
    takeTemplate(templ, tolerateCornerOcclusion);
}

void InvariantFitness::takeTemplate(const QImage &templ, bool tolerateCornerOcclusion)
{
    const QImage tem = templ.convertToFormat(QImage::Format_ARGB32);
    templWidth = tem.width();
    templHeight = tem.height();
    for (int r = 0; r < templHeight; ++r) {
        const auto *in = reinterpret_cast<const QRgb *>(tem.constScanLine(r));
        for (int c = 0; c < templWidth; ++c) {
            if (qAlpha(in[c]) < MaskAlphaThreshold)
                continue;
            templColumns.push_back(c);
            templRows.push_back(r);
            templValues.push_back(GrayLevelOf(in[c]));
            if (tolerateCornerOcclusion)
                templCorners.push_back(CornersHolding(c, r, templWidth, templHeight));
        }
    }
    centreTemplateLevels();
}

void InvariantFitness::centreTemplateLevels()
{
    if (!templValues.empty()) {
        double sum = 0.0;
        for (double v : templValues)
            sum += v;
        const double mean = sum / static_cast<double>(templValues.size());
        for (double &v : templValues)
            v -= mean;
    }
    samples.resize(templValues.size());
    sampledTemplate.resize(templValues.size());
    sampledCorners.resize(templCorners.size());
    kernel = CorrelationKernel(templColumns, templRows, templValues, templCorners);
}

InvariantFitness InvariantFitness::withTemplateShrunkAtLeast(int factor) const
{
    InvariantFitness shrunk = *this;
    shrunk.leastTemplateShrink = factor;
    return shrunk;
}

InvariantFitness InvariantFitness::withOuterFrameLeftOut() const
{
    InvariantFitness inner = *this;
    inner.templColumns.clear();
    inner.templRows.clear();
    inner.templValues.clear();
    inner.templCorners.clear();
    for (std::size_t i = 0; i < templValues.size(); ++i) {
        const double c = templColumns[i];
        const double r = templRows[i];
        if (c == 0 || r == 0 || c == templWidth - 1 || r == templHeight - 1)
            continue;
        inner.templColumns.push_back(c);
        inner.templRows.push_back(r);
        inner.templValues.push_back(templValues[i]);
        if (!templCorners.empty())
            inner.templCorners.push_back(templCorners[i]);
    }
    inner.centreTemplateLevels();
    inner.kernel.setScalarForced(kernel.scalarForced());
    for (InvariantFitness &shrunk : inner.shrunkTemplates)
        shrunk = shrunk.withOuterFrameLeftOut();
    return inner;
}

void InvariantFitness::repeatLastColumnAndRow(std::vector<double> &levels) const
{
    if (picWidth <= 0 || picHeight <= 0)
        return;
    const std::size_t stride = static_cast<std::size_t>(picWidth) + 1;
    for (int y = 0; y < picHeight; ++y) {
        double *row = levels.data() + static_cast<std::size_t>(y) * stride;
        row[picWidth] = row[picWidth - 1];
    }
    std::copy_n(levels.data() + static_cast<std::size_t>(picHeight - 1) * stride, stride,
                levels.data() + static_cast<std::size_t>(picHeight) * stride);
}

InvariantFitness InvariantFitness::withPictureBlurred(double sigma, PixelSpan columns, PixelSpan rows) const
{
    InvariantFitness blurred = *this;
    if (sigma <= 0.0)
        return blurred;
    std::vector<double> levels = *plane;
    if (blurWithin(levels, sigma, columns, rows))
        blurred.readPlane(std::make_shared<const std::vector<double>>(std::move(levels)));
    return blurred;
}

void InvariantFitness::forEachPictureBlur(std::span<const double> sigmas, PixelSpan columns, PixelSpan rows,
                                          const std::function<void(double, InvariantFitness &)> &use,
                                          const StopRequest &stop) const
{
    InvariantFitness blurred = *this;
    const auto levels = std::make_shared<std::vector<double>>(*plane);
    blurred.readPlane(levels);
    for (const double sigma : sigmas) {
        if (stop.requested())
            return;
        // Outside the window the shared picture stays this one's throughout.
        blurWithin(*levels, sigma, columns, rows);
        use(sigma, blurred);
    }
}

void InvariantFitness::readPlane(std::shared_ptr<const std::vector<double>> levels)
{
    plane = std::move(levels);
    for (InvariantFitness &shrunk : shrunkTemplates)
        shrunk.plane = plane;
}

bool InvariantFitness::blurWithin(std::vector<double> &levels, double sigma, PixelSpan columns, PixelSpan rows) const
{
    const int x0 = std::max(columns.first, 0);
    const int x1 = std::min(columns.end, picWidth);
    const int y0 = std::max(rows.first, 0);
    const int y1 = std::min(rows.end, picHeight);
    if (x0 >= x1 || y0 >= y1)
        return false;
    const std::size_t stride = static_cast<std::size_t>(picWidth) + 1;
    const std::vector<double> &sharp = *plane;
    const auto pixel = [stride](int x, int y) {
        return static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x);
    };
    if (sigma <= 0.0) {
        for (int y = y0; y < y1; ++y)
            std::copy(sharp.begin() + static_cast<std::ptrdiff_t>(pixel(x0, y)),
                      sharp.begin() + static_cast<std::ptrdiff_t>(pixel(x1, y)),
                      levels.begin() + static_cast<std::ptrdiff_t>(pixel(x0, y)));
        repeatLastColumnAndRow(levels);
        return false;
    }
    const std::vector<double> weights = GaussianWeights(sigma);
    const int radius = static_cast<int>(weights.size() / 2);
    // Along the rows first, on every row that the pass down the columns reads.
    const int readFirst = std::max(y0 - radius, 0);
    const int readEnd = std::min(y1 + radius, picHeight);
    const std::size_t width = static_cast<std::size_t>(x1 - x0);
    std::vector<double> across(width * static_cast<std::size_t>(readEnd - readFirst));
    const auto acrossAt = [&](int x, int y) -> double & {
        return across[static_cast<std::size_t>(y - readFirst) * width + static_cast<std::size_t>(x - x0)];
    };
    for (int y = readFirst; y < readEnd; ++y)
        for (int x = x0; x < x1; ++x) {
            double sum = 0.0;
            for (int k = -radius; k <= radius; ++k)
                sum += weights[static_cast<std::size_t>(k + radius)]
                     * sharp[pixel(std::clamp(x + k, 0, picWidth - 1), y)];
            acrossAt(x, y) = sum;
        }
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            double sum = 0.0;
            for (int k = -radius; k <= radius; ++k)
                sum += weights[static_cast<std::size_t>(k + radius)] * acrossAt(x, std::clamp(y + k, 0, picHeight - 1));
            levels[pixel(x, y)] = sum;
        }
    repeatLastColumnAndRow(levels);
    return true;
}

InvariantFitness::CorrelationRead InvariantFitness::readAsSampled(const ContinuousPlacement &placement)
{
    const std::size_t count = templValues.size();
    if (count == 0 || picWidth <= 0 || picHeight <= 0)
        return {};
    const double angle = placement.angleDeg * (std::numbers::pi / 180.0);
    const double uX = placement.scale * std::cos(angle);
    const double uY = placement.scale * std::sin(angle);
    const double centerX = templWidth / 2.0;
    const double centerY = templHeight / 2.0;
    // Where the template point (0, 0) lands; (c, r) lands on origin + c * (uX, uY) + r * (-uY, uX).
    const double originX = centerX - (uX * centerX - uY * centerY) + placement.x;
    const double originY = centerY - (uY * centerX + uX * centerY) + placement.y;
    const PointMap map{originX, originY, uX, uY};
    const std::optional<PlacedSums> inLanes = kernel.sums({plane->data(), picWidth, picHeight}, map);
    const PlacedSums sums = inLanes ? *inLanes : scalarSums(map);
    const std::optional<double> whole = normalisedCross(sums.all);
    if (!whole)
        return {};
    double ncc = *whole;
    double readShare = 1.0;
    if (!templCorners.empty()) {
        // Each corner left out in turn; the rest's sums are taken on their
        // own, since a difference of the whole's and the corner's would lose
        // a small rest in cancellation.
        for (const CentredSums &rest : sums.withoutCorner)
            if (const std::optional<double> restCross = normalisedCross(rest);
                restCross && *restCross - OccludedCornerPenalty > ncc) {
                ncc = *restCross - OccludedCornerPenalty;
                readShare = rest.count / sums.all.count;
            }
    }
    return {std::clamp(ncc, -1.0, 1.0) * (sums.all.count / static_cast<double>(count)), readShare};
}

PlacedSums InvariantFitness::scalarSums(const PointMap &map)
{
    const std::size_t count = templValues.size();
    const double maxX = picWidth - 1;
    const double maxY = picHeight - 1;
    const std::size_t stride = static_cast<std::size_t>(picWidth) + 1;
    const double *pic = plane->data();
    const auto landing = [&map](double c, double r) {
        return std::pair{map.originX + c * map.uX - r * map.uY, map.originY + c * map.uY + r * map.uX};
    };
    const auto sampleAt = [pic, stride](double qx, double qy) {
        const std::size_t ix = static_cast<std::size_t>(qx);
        const std::size_t iy = static_cast<std::size_t>(qy);
        const double fx = qx - static_cast<double>(ix);
        const double fy = qy - static_cast<double>(iy);
        const double *p = pic + iy * stride + ix;
        const double top = p[0] + fx * (p[1] - p[0]);
        const double bottom = p[stride] + fx * (p[stride + 1] - p[stride]);
        return top + fy * (bottom - top);
    };

    std::size_t inside = 0;
    // The template's values and corners at the points inside, in their order.
    const double *values = templValues.data();
    const unsigned char *corners = templCorners.data();
    // The points land inside the parallelogram of the four extreme ones; a
    // margin far above the rounding keeps every point inside the picture.
    constexpr double Margin = 1e-6;
    bool footprintInside = true;
    for (const double c : {0.0, templWidth - 1.0})
        for (const double r : {0.0, templHeight - 1.0}) {
            const auto [qx, qy] = landing(c, r);
            footprintInside = footprintInside && qx >= Margin && qx <= maxX - Margin && qy >= Margin
                              && qy <= maxY - Margin;
        }
    if (footprintInside) {
        // Every point lands inside: no point to test or to leave out.
        for (std::size_t i = 0; i < count; ++i) {
            const auto [qx, qy] = landing(templColumns[i], templRows[i]);
            samples[i] = sampleAt(qx, qy);
        }
        inside = count;
    } else {
        for (std::size_t i = 0; i < count; ++i) {
            const auto [qx, qy] = landing(templColumns[i], templRows[i]);
            if (!(qx >= 0.0 && qx <= maxX && qy >= 0.0 && qy <= maxY))
                continue;
            samples[inside] = sampleAt(qx, qy);
            sampledTemplate[inside] = templValues[i];
            if (!templCorners.empty())
                sampledCorners[inside] = templCorners[i];
            ++inside;
        }
        values = sampledTemplate.data();
        corners = sampledCorners.data();
    }
    return centredSums(inside, values, corners);
}

PlacedSums InvariantFitness::centredSums(std::size_t inside, const double *values, const unsigned char *corners) const
{
    // The sets: 0 all the points, 1 + k those outside corner square k.
    PlacedSums sums;
    const std::array<CentredSums *, 5> sets{&sums.all, &sums.withoutCorner[0], &sums.withoutCorner[1],
                                            &sums.withoutCorner[2], &sums.withoutCorner[3]};
    const auto setsOf = [&](std::size_t i) {
        return templCorners.empty() ? 1U : (~unsigned{corners[i]} & 0xFU) << 1 | 1U;
    };
    // Means first, then the sums centred on them: two passes keep the
    // correlation exact enough that a * v + b changes it only in the last
    // bits. Each set is summed on its own, rather than as the whole less a
    // corner, whose difference would lose a small rest in cancellation.
    std::array<double, 5> sampleMeans{};
    std::array<double, 5> templateMeans{};
    for (std::size_t i = 0; i < inside; ++i) {
        const unsigned in = setsOf(i);
        for (std::size_t j = 0; j < sets.size(); ++j) {
            if (!(in >> j & 1U))
                continue;
            sets[j]->count += 1.0;
            sampleMeans[j] += samples[i];
            templateMeans[j] += values[i];
        }
    }
    for (std::size_t j = 0; j < sets.size(); ++j) {
        if (sets[j]->count == 0.0)
            continue;
        sampleMeans[j] /= sets[j]->count;
        templateMeans[j] /= sets[j]->count;
    }
    for (std::size_t i = 0; i < inside; ++i) {
        const unsigned in = setsOf(i);
        for (std::size_t j = 0; j < sets.size(); ++j) {
            if (!(in >> j & 1U))
                continue;
            const double s = samples[i] - sampleMeans[j];
            const double t = values[i] - templateMeans[j];
            sets[j]->cross += s * t;
            sets[j]->sampleSquares += s * s;
            sets[j]->templateSquares += t * t;
        }
    }
    return sums;
}

std::optional<double> InvariantFitness::normalisedCross(const CentredSums &sums)
{
    if (sums.count == 0.0)
        return std::nullopt;
    // A flat side has no shape to correlate with; the tiny floor also keeps
    // rounding noise of a flat area from passing as a shape.
    const double floor = 1e-9 * sums.count;
    if (sums.sampleSquares <= floor || sums.templateSquares <= floor)
        return std::nullopt;
    return sums.cross / std::sqrt(sums.sampleSquares * sums.templateSquares);
}

double InvariantFitness::correlation(const ContinuousPlacement &placement)
{
    return read(placement).correlation;
}

InvariantFitness::CorrelationRead InvariantFitness::read(const ContinuousPlacement &placement)
{
    const int factor = std::min(std::max(TemplateShrinkForScale(placement.scale), leastTemplateShrink),
                                1 << static_cast<int>(shrunkTemplates.size()));
    if (factor == 1)
        return readAsSampled(placement);
    InvariantFitness &shrunk = shrunkTemplates[static_cast<std::size_t>(std::countr_zero(unsigned(factor))) - 1];
    return shrunk.readAsSampled(onShrunkTemplate(placement, shrunk, factor));
}

// Shrunk pixel q covers the template's pixels f * q .. f * q + f - 1, whose
// centre is f * q + (f - 1) / 2. Both placements turn and scale about their
// own template's centre, C and C', so the shrunk shift is the whole one
// plus (C - C') + s R (f C' + (f - 1) / 2 - C).
ContinuousPlacement InvariantFitness::onShrunkTemplate(const ContinuousPlacement &placement,
                                                       const InvariantFitness &shrunk, int factor) const
{
    const double centreX = templWidth / 2.0;
    const double centreY = templHeight / 2.0;
    const double shrunkCentreX = shrunk.templWidth / 2.0;
    const double shrunkCentreY = shrunk.templHeight / 2.0;
    const double dx = factor * shrunkCentreX + (factor - 1) / 2.0 - centreX;
    const double dy = factor * shrunkCentreY + (factor - 1) / 2.0 - centreY;
    const double angle = placement.angleDeg * (std::numbers::pi / 180.0);
    const double uX = placement.scale * std::cos(angle);
    const double uY = placement.scale * std::sin(angle);
    return {placement.x + (centreX - shrunkCentreX) + (uX * dx - uY * dy),
            placement.y + (centreY - shrunkCentreY) + (uY * dx + uX * dy), placement.scale * factor,
            placement.angleDeg};
}

double InvariantFitness::fitness(const ContinuousPlacement &placement)
{
    return fitnessOf(correlation(placement));
}

namespace {

// x, y, scale and angle, in the order a refinement steps through them.
constexpr int PlacementCoordinates = 4;
constexpr int AngleCoordinate = 3;

double &coordinateOf(ContinuousPlacement &placement, int coordinate)
{
    switch (coordinate) {
    case 0:
        return placement.x;
    case 1:
        return placement.y;
    case 2:
        return placement.scale;
    default:
        return placement.angleDeg;
    }
}

struct ScoredMove {
    ContinuousPlacement placement;
    double correlation = 0.0;
};

// A refinement's best so far and its steps; every move it scores stays
// within the poses and counts.
class RefineWalk {
public:
    RefineWalk(InvariantFitness &fitness, const ContinuousPlacement &start, const RefineOptions &options)
        : RefineWalk(fitness, RefineResult{start, fitness.correlation(start), 1}, options, 0)
    {
    }
    // On from where another walk ended, with steps and evaluations of its own
    // besides those already spent.
    RefineWalk(InvariantFitness &fitness, const RefineResult &from, const RefineOptions &options)
        : RefineWalk(fitness, from, options, from.evaluations)
    {
    }

    bool spent() const { return best.evaluations - spentBefore >= options.maxEvaluations || options.stop.requested(); }
    bool halvedEnough() const { return halvings > options.halvings; }
    void halveSteps()
    {
        for (double &step : steps)
            step /= 2.0;
        ++halvings;
    }

    // One step up (+1) or down (-1) along a coordinate, scored; nothing when
    // the budget is spent or the step leaves the poses.
    std::optional<ScoredMove> scoredStep(const ContinuousPlacement &at, int coordinate, double sign)
    {
        if (spent())
            return std::nullopt;
        ContinuousPlacement moved = at;
        coordinateOf(moved, coordinate) += sign * steps[coordinate];
        if (coordinate == AngleCoordinate && options.poses.fullCircle())
            moved.angleDeg = NormalisedAngle(moved.angleDeg);
        if (!withinPoses(moved))
            return std::nullopt;
        return ScoredMove{moved, score(moved)};
    }

    // On from `to` by the move that led there from `from`; nothing outside the poses.
    std::optional<ContinuousPlacement> jumped(const ContinuousPlacement &from, const ContinuousPlacement &to) const
    {
        const bool wraps = options.poses.fullCircle();
        const double turn = wraps ? NormalisedAngle(to.angleDeg - from.angleDeg) : to.angleDeg - from.angleDeg;
        const double angle = to.angleDeg + turn;
        return withinPoses({2.0 * to.x - from.x, 2.0 * to.y - from.y, 2.0 * to.scale - from.scale,
                            wraps ? NormalisedAngle(angle) : angle});
    }

    double score(const ContinuousPlacement &placement)
    {
        ++best.evaluations;
        return fitness.correlation(placement);
    }

    RefineResult best;

private:
    RefineWalk(InvariantFitness &fitness, const RefineResult &from, const RefineOptions &options, int spentBefore)
        : best(from)
        , fitness(fitness)
        , options(options)
        , spentBefore(spentBefore)
        , steps{options.positionStep, options.positionStep, options.scaleStep, options.angleStepDeg}
    {
    }

    std::optional<ContinuousPlacement> withinPoses(const ContinuousPlacement &placement) const
    {
        const PoseRange &poses = options.poses;
        if (placement.scale < poses.scaleMin || placement.scale > poses.scaleMax
            || (!poses.fullCircle() && (placement.angleDeg < poses.angleMinDeg || placement.angleDeg > poses.angleMaxDeg)))
            return std::nullopt;
        return placement;
    }

    InvariantFitness &fitness;
    const RefineOptions &options;
    int spentBefore;
    double steps[PlacementCoordinates];
    int halvings = 0;
};

// Every step up and down from the best; the best of them is taken if it improves.
void compassSearch(RefineWalk &walk)
{
    while (!walk.halvedEnough() && !walk.spent()) {
        const ContinuousPlacement at = walk.best.placement;
        ScoredMove bestMove{at, walk.best.correlation};
        for (int coordinate = 0; coordinate < PlacementCoordinates; ++coordinate)
            for (const double sign : {1.0, -1.0})
                if (const std::optional<ScoredMove> move = walk.scoredStep(at, coordinate, sign);
                    move && move->correlation > bestMove.correlation)
                    bestMove = *move;
        if (bestMove.correlation > walk.best.correlation) {
            walk.best.placement = bestMove.placement;
            walk.best.correlation = bestMove.correlation;
            continue;
        }
        walk.halveSteps();
    }
}

// From `from`, each coordinate in turn: the first step, up or down, that
// improves is kept.
ScoredMove stepsInTurn(RefineWalk &walk, ScoredMove from)
{
    for (int coordinate = 0; coordinate < PlacementCoordinates; ++coordinate)
        for (const double sign : {1.0, -1.0})
            if (const std::optional<ScoredMove> move = walk.scoredStep(from.placement, coordinate, sign);
                move && move->correlation > from.correlation) {
                from = *move;
                break;
            }
    return from;
}

void patternSearch(RefineWalk &walk)
{
    while (!walk.halvedEnough() && !walk.spent()) {
        ScoredMove moved = stepsInTurn(walk, {walk.best.placement, walk.best.correlation});
        if (!(moved.correlation > walk.best.correlation)) {
            walk.halveSteps();
            continue;
        }
        // The jumps lengthen as long as the steps from each land higher.
        for (;;) {
            const ContinuousPlacement from = walk.best.placement;
            walk.best.placement = moved.placement;
            walk.best.correlation = moved.correlation;
            const std::optional<ContinuousPlacement> jump = walk.jumped(from, moved.placement);
            if (!jump || walk.spent())
                break;
            const ScoredMove landed = stepsInTurn(walk, {*jump, walk.score(*jump)});
            if (!(landed.correlation > moved.correlation))
                break;
            moved = landed;
        }
    }
}

} // namespace

RefineResult refinePlacement(InvariantFitness &fitness, const ContinuousPlacement &start,
                             const RefineOptions &options)
{
    RefineWalk walk(fitness, start, options);
    compassSearch(walk);
    if (!options.followRidges)
        return walk.best;
    // On from the top of the start's own hill: jumps from the start itself
    // may land on a lower hill nearby.
    RefineWalk onward(fitness, walk.best, options);
    patternSearch(onward);
    return onward.best;
}
