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
    const int x0 = std::max(columns.first, 0);
    const int x1 = std::min(columns.end, picWidth);
    const int y0 = std::max(rows.first, 0);
    const int y1 = std::min(rows.end, picHeight);
    if (sigma <= 0.0 || x0 >= x1 || y0 >= y1)
        return blurred;
    const std::vector<double> weights = GaussianWeights(sigma);
    const int radius = static_cast<int>(weights.size() / 2);
    const std::size_t stride = static_cast<std::size_t>(picWidth) + 1;
    const std::vector<double> &sharp = *plane;
    std::vector<double> levels = sharp;
    const auto pixel = [stride](int x, int y) {
        return static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x);
    };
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
                sum += weights[static_cast<std::size_t>(k + radius)] * sharp[pixel(std::clamp(x + k, 0, picWidth - 1), y)];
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
    blurred.plane = std::make_shared<const std::vector<double>>(std::move(levels));
    for (InvariantFitness &shrunk : blurred.shrunkTemplates)
        shrunk.plane = blurred.plane;
    return blurred;
}

double InvariantFitness::correlationAsSampled(const ContinuousPlacement &placement)
{
    const std::size_t count = templValues.size();
    if (count == 0 || picWidth <= 0 || picHeight <= 0)
        return 0.0;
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
        return 0.0;
    double ncc = *whole;
    if (!templCorners.empty()) {
        // Each corner left out in turn; the rest's sums are taken on their
        // own, since a difference of the whole's and the corner's would lose
        // a small rest in cancellation.
        for (const CentredSums &rest : sums.withoutCorner)
            if (const std::optional<double> restCross = normalisedCross(rest))
                ncc = std::max(ncc, *restCross - OccludedCornerPenalty);
    }
    return std::clamp(ncc, -1.0, 1.0) * (sums.all.count / static_cast<double>(count));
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
    const int factor = std::min(TemplateShrinkForScale(placement.scale), 1 << static_cast<int>(shrunkTemplates.size()));
    if (factor == 1)
        return correlationAsSampled(placement);
    InvariantFitness &shrunk = shrunkTemplates[static_cast<std::size_t>(std::countr_zero(unsigned(factor))) - 1];
    return shrunk.correlationAsSampled(onShrunkTemplate(placement, shrunk, factor));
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

RefineResult refinePlacement(InvariantFitness &fitness, const ContinuousPlacement &start,
                             const RefineOptions &options)
{
    RefineResult best{start, fitness.correlation(start), 1};
    double steps[3] = {options.positionStep, options.scaleStep, options.angleStepDeg};
    const PoseRange &poses = options.poses;
    const bool wraps = poses.fullCircle();
    const auto turned = [wraps](double angleDeg) { return wraps ? NormalisedAngle(angleDeg) : angleDeg; };
    int halving = 0;
    while (halving <= options.halvings && best.evaluations < options.maxEvaluations) {
        const ContinuousPlacement &at = best.placement;
        const std::array<ContinuousPlacement, 8> moves = {{
            {at.x + steps[0], at.y, at.scale, at.angleDeg},
            {at.x - steps[0], at.y, at.scale, at.angleDeg},
            {at.x, at.y + steps[0], at.scale, at.angleDeg},
            {at.x, at.y - steps[0], at.scale, at.angleDeg},
            {at.x, at.y, at.scale + steps[1], at.angleDeg},
            {at.x, at.y, at.scale - steps[1], at.angleDeg},
            {at.x, at.y, at.scale, turned(at.angleDeg + steps[2])},
            {at.x, at.y, at.scale, turned(at.angleDeg - steps[2])},
        }};
        ContinuousPlacement bestMove = at;
        double bestMoveValue = best.correlation;
        for (const ContinuousPlacement &move : moves) {
            if (best.evaluations >= options.maxEvaluations)
                break;
            if (move.scale < poses.scaleMin || move.scale > poses.scaleMax
                || (!wraps && (move.angleDeg < poses.angleMinDeg || move.angleDeg > poses.angleMaxDeg)))
                continue;
            const double value = fitness.correlation(move);
            ++best.evaluations;
            if (value > bestMoveValue) {
                bestMove = move;
                bestMoveValue = value;
            }
        }
        if (bestMoveValue > best.correlation) {
            best.placement = bestMove;
            best.correlation = bestMoveValue;
            continue;
        }
        for (double &step : steps)
            step /= 2.0;
        ++halving;
    }
    return best;
}
