#include "InvariantFitness.h"

#include "CheckedImage.h"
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

InvariantFitness::InvariantFitness(const QImage &picture, const QImage &templ, bool tolerateCornerOcclusion,
                                   double smallestScale, CorrelatedChannels channels)
{
    const QImage pic = convertedOrThrow(picture, QImage::Format_ARGB32);
    picWidth = pic.width();
    picHeight = pic.height();
    channelCount = ChannelCount(channels);
    const std::size_t stride = static_cast<std::size_t>(picWidth) + 1;
    std::vector<double> levels(planeSize() * static_cast<std::size_t>(channelCount), 0.0);
    for (int channel = 0; channel < channelCount; ++channel)
        for (int y = 0; y < picHeight; ++y) {
            const auto *in = reinterpret_cast<const QRgb *>(pic.constScanLine(y));
            double *row = levels.data() + static_cast<std::size_t>(channel) * planeSize() + y * stride;
            for (int x = 0; x < picWidth; ++x)
                row[x] = channelCount == 1 ? GrayLevelOf(in[x]) : ChannelLevelOf(in[x], channel);
        }
    repeatLastColumnAndRow(levels);
    plane = std::make_shared<const std::vector<double>>(std::move(levels));
    takeTemplate(templ, tolerateCornerOcclusion);
    for (int factor = 2; factor <= TemplateShrinkForScale(smallestScale); factor *= 2)
        shrunkTemplates.push_back(
            InvariantFitness(*this, ShrinkByBoxes(templ, factor, channels), tolerateCornerOcclusion));
}

InvariantFitness::InvariantFitness(const InvariantFitness &sharing, const QImage &templ, bool tolerateCornerOcclusion)
    : picWidth(sharing.picWidth)
    , picHeight(sharing.picHeight)
    , channelCount(sharing.channelCount)
    , plane(sharing.plane)
{
    takeTemplate(templ, tolerateCornerOcclusion);
}

InvariantFitness::CorrelationRead InvariantFitness::readAsSampled(const ContinuousPlacement &placement)
{
    const std::size_t count = templColumns.size();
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
    ChannelSums sums;
    placedSums(map, sums);
    // Every channel reads the same points: the first one's counts tell them.
    const PlacedSums &points = sums.front();
    const std::optional<double> whole = channelsCross(sums, 0);
    if (!whole)
        return {};
    double ncc = *whole;
    double readShare = 1.0;
    if (!templCorners.empty()) {
        // Each corner left out in turn; the rest's sums are taken on their
        // own, since a difference of the whole's and the corner's would lose
        // a small rest in cancellation.
        for (std::size_t corner = 0; corner < points.withoutCorner.size(); ++corner)
            if (const std::optional<double> restCross = channelsCross(sums, corner + 1);
                restCross && *restCross - OccludedCornerPenalty > ncc) {
                ncc = *restCross - OccludedCornerPenalty;
                readShare = points.withoutCorner[corner].count / points.all.count;
            }
    }
    return {std::clamp(ncc, -1.0, 1.0) * (points.all.count / static_cast<double>(count)), readShare};
}

void InvariantFitness::placedSums(const PointMap &map, ChannelSums &sums)
{
    for (int channel = 0; channel < channelCount; ++channel) {
        const std::optional<PlacedSums> inLanes =
            kernels[static_cast<std::size_t>(channel)].sums({picturePlane(channel), picWidth, picHeight}, map);
        sums[static_cast<std::size_t>(channel)] = inLanes ? *inLanes : scalarSums(map, channel);
    }
}

std::optional<double> InvariantFitness::channelsCross(const ChannelSums &sums, std::size_t set) const
{
    const auto setOf = [set](const PlacedSums &placed) -> const CentredSums & {
        return set == 0 ? placed.all : placed.withoutCorner[set - 1];
    };
    if (channelCount == 1)
        return normalisedCross(setOf(sums.front()));
    double weighed = 0.0;
    double weights = 0.0;
    for (int channel = 0; channel < channelCount; ++channel) {
        const CentredSums &one = setOf(sums[static_cast<std::size_t>(channel)]);
        if (eitherSideFlat(one))
            continue;
        weighed += one.templateSquares * (one.cross / std::sqrt(one.sampleSquares * one.templateSquares));
        weights += one.templateSquares;
    }
    if (weights == 0.0)
        return std::nullopt;
    return weighed / weights;
}

PlacedSums InvariantFitness::scalarSums(const PointMap &map, int channel)
{
    const std::size_t count = templColumns.size();
    const double maxX = picWidth - 1;
    const double maxY = picHeight - 1;
    const std::size_t stride = static_cast<std::size_t>(picWidth) + 1;
    const double *pic = picturePlane(channel);
    const double *channelValues = templValues.data() + valueIndex(0, channel);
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
    const double *values = channelValues;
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
            sampledTemplate[inside] = channelValues[i];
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

bool InvariantFitness::eitherSideFlat(const CentredSums &sums)
{
    if (sums.count == 0.0)
        return true;
    // A flat side has no shape to correlate with; the tiny floor also keeps
    // rounding noise of a flat area from passing as a shape.
    const double floor = 1e-9 * sums.count;
    return sums.sampleSquares <= floor || sums.templateSquares <= floor;
}

std::optional<double> InvariantFitness::normalisedCross(const CentredSums &sums)
{
    if (eitherSideFlat(sums))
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

double InvariantFitness::fitness(const ContinuousPlacement &placement)
{
    return fitnessOf(correlation(placement));
}
