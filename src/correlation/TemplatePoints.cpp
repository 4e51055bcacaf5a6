// InvariantFitness's template: the unmasked points it correlates, their

#include "CheckedImage.h"
// corner squares for an occluder, and the copies that read the template
// shrunk or without its outer frame.
#include "InvariantFitness.h"

#include <QRgb>

#include <cmath>
#include <numbers>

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

} // namespace

void InvariantFitness::takeTemplate(const QImage &templ, bool tolerateCornerOcclusion)
{
    const QImage tem = convertedOrThrow(templ, QImage::Format_ARGB32);
    templWidth = tem.width();
    templHeight = tem.height();
    // The second and third channels' levels, appended after the first's.
    std::vector<double> moreChannels[2];
    for (int r = 0; r < templHeight; ++r) {
        const auto *in = reinterpret_cast<const QRgb *>(tem.constScanLine(r));
        for (int c = 0; c < templWidth; ++c) {
            if (qAlpha(in[c]) < MaskAlphaThreshold)
                continue;
            templColumns.push_back(c);
            templRows.push_back(r);
            templValues.push_back(channelCount == 1 ? GrayLevelOf(in[c]) : ChannelLevelOf(in[c], 0));
            for (int channel = 1; channel < channelCount; ++channel)
                moreChannels[channel - 1].push_back(ChannelLevelOf(in[c], channel));
            if (tolerateCornerOcclusion)
                templCorners.push_back(CornersHolding(c, r, templWidth, templHeight));
        }
    }
    for (int channel = 1; channel < channelCount; ++channel)
        templValues.insert(templValues.end(), moreChannels[channel - 1].begin(), moreChannels[channel - 1].end());
    centreTemplateLevels();
}

void InvariantFitness::centreTemplateLevels()
{
    const std::size_t count = templColumns.size();
    kernels.clear();
    for (int channel = 0; channel < channelCount; ++channel) {
        const auto first = templValues.begin() + static_cast<std::ptrdiff_t>(valueIndex(0, channel));
        const auto end = first + static_cast<std::ptrdiff_t>(count);
        if (count > 0) {
            double sum = 0.0;
            for (auto v = first; v != end; ++v)
                sum += *v;
            const double mean = sum / static_cast<double>(count);
            for (auto v = first; v != end; ++v)
                *v -= mean;
        }
        kernels.emplace_back(templColumns, templRows, std::vector<double>(first, end), templCorners);
    }
    samples.resize(count);
    sampledTemplate.resize(count);
    sampledCorners.resize(templCorners.size());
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
    std::vector<int> kept;
    for (int i = 0; i < unmaskedCount(); ++i) {
        const double c = templColumns[static_cast<std::size_t>(i)];
        const double r = templRows[static_cast<std::size_t>(i)];
        if (c == 0 || r == 0 || c == templWidth - 1 || r == templHeight - 1)
            continue;
        kept.push_back(i);
        inner.templColumns.push_back(c);
        inner.templRows.push_back(r);
        if (!templCorners.empty())
            inner.templCorners.push_back(templCorners[static_cast<std::size_t>(i)]);
    }
    for (int channel = 0; channel < channelCount; ++channel)
        for (const int i : kept)
            inner.templValues.push_back(templateLevel(i, channel));
    inner.centreTemplateLevels();
    inner.setScalarForced(scalarForced());
    for (InvariantFitness &shrunk : inner.shrunkTemplates)
        shrunk = shrunk.withOuterFrameLeftOut();
    return inner;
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
