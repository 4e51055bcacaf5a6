// Compiled once per instruction set by Highway's foreach_target; the code
// outside HWY_NAMESPACE (under HWY_ONCE) is compiled once and dispatches.
#include "CorrelationKernel.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "CorrelationKernel.cpp"
#include <hwy/foreach_target.h>
#include <hwy/highway.h>

#ifndef GAMATCH_CORRELATION_KERNEL_JOB
#define GAMATCH_CORRELATION_KERNEL_JOB
namespace gamatch_correlation {

// The point arrays are padded to a whole number of this many doubles, the
// widest vector (AVX-512); the kernel takes no wider ones.
constexpr std::size_t PointPadding = 8;

// Everything one correlation's passes read and write.
struct SumJob {
    GrayPlane picture;
    PointMap map;
    std::size_t paddedCount;
    const double *columns;
    const double *rows;
    const double *levels;
    // Null without corner occlusion.
    const std::uint64_t *corners;
    double *samples;
    double *insideFlags;
};

} // namespace gamatch_correlation
#endif

HWY_BEFORE_NAMESPACE();
namespace gamatch_correlation {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

#if HWY_TARGET == HWY_EMU128 || HWY_TARGET == HWY_SCALAR

// Emulated lanes: the scalar path takes the correlation.
bool SumPlaced(const SumJob &, PlacedSums &)
{
    return false;
}

#else

using Tag = hn::CappedTag<double, PointPadding>;
using Vec = hn::Vec<Tag>;
using Mask = hn::Mask<Tag>;

double LaneSum(Tag d, Vec v)
{
    return hn::GetLane(hn::SumOfLanes(d, v));
}

// The points of a chunk outside corner square k, among those in `inside`.
Mask OutsideCorner(Tag d, Mask inside, const std::uint64_t *corners, std::size_t k)
{
    const hn::RebindToUnsigned<Tag> du;
    const auto inCorner = hn::TestBit(hn::LoadU(du, corners), hn::Set(du, std::uint64_t{1} << k));
    return hn::AndNot(hn::RebindMask(d, inCorner), inside);
}

// One set's sums in lanes: the first pass's count and sums, then the second
// pass's centred sums about the means they give.
struct SetInLanes {
    Vec count;
    Vec sampleSum;
    Vec templateSum;
    Vec sampleMean;
    Vec templateMean;
    Vec sampleSquares;
    Vec templateSquares;
    Vec cross;

    explicit SetInLanes(Tag d)
        : count(hn::Zero(d)), sampleSum(count), templateSum(count), sampleMean(count), templateMean(count),
          sampleSquares(count), templateSquares(count), cross(count)
    {
    }
    // Samples and levels outside the set must come as 0.
    void addToMeans(Tag d, Mask in, Vec sample, Vec level)
    {
        count = hn::Add(count, hn::IfThenElseZero(in, hn::Set(d, 1.0)));
        sampleSum = hn::Add(sampleSum, sample);
        templateSum = hn::Add(templateSum, level);
    }
    // False when the set is empty.
    bool centre(Tag d, CentredSums &out)
    {
        out.count = LaneSum(d, count);
        if (out.count == 0.0)
            return false;
        sampleMean = hn::Set(d, LaneSum(d, sampleSum) / out.count);
        templateMean = hn::Set(d, LaneSum(d, templateSum) / out.count);
        return true;
    }
    void addCentred(Mask in, Vec sample, Vec level)
    {
        const auto s = hn::IfThenElseZero(in, hn::Sub(sample, sampleMean));
        const auto t = hn::IfThenElseZero(in, hn::Sub(level, templateMean));
        sampleSquares = hn::Add(sampleSquares, hn::Mul(s, s));
        templateSquares = hn::Add(templateSquares, hn::Mul(t, t));
        cross = hn::Add(cross, hn::Mul(s, t));
    }
    void finish(Tag d, CentredSums &out) const
    {
        out.sampleSquares = LaneSum(d, sampleSquares);
        out.templateSquares = LaneSum(d, templateSquares);
        out.cross = LaneSum(d, cross);
    }
};

// The second pass and the first's sums of the sets outside the corners; the
// samples and the inside flags come from the first pass.
template <bool WithCorners>
void SumSets(const SumJob &job, SetInLanes &all, PlacedSums &sums)
{
    const Tag d;
    const std::size_t lanes = hn::Lanes(d);
    SetInLanes rests[4] = {SetInLanes(d), SetInLanes(d), SetInLanes(d), SetInLanes(d)};
    bool restFilled[4] = {};
    if constexpr (WithCorners) {
        for (std::size_t i = 0; i < job.paddedCount; i += lanes) {
            const auto inside = hn::MaskFromVec(hn::LoadU(d, job.insideFlags + i));
            const auto sample = hn::LoadU(d, job.samples + i);
            const auto level = hn::LoadU(d, job.levels + i);
            for (std::size_t k = 0; k < 4; ++k) {
                const auto in = OutsideCorner(d, inside, job.corners + i, k);
                rests[k].addToMeans(d, in, hn::IfThenElseZero(in, sample), hn::IfThenElseZero(in, level));
            }
        }
        for (std::size_t k = 0; k < 4; ++k)
            restFilled[k] = rests[k].centre(d, sums.withoutCorner[k]);
    }
    for (std::size_t i = 0; i < job.paddedCount; i += lanes) {
        const auto inside = hn::MaskFromVec(hn::LoadU(d, job.insideFlags + i));
        const auto sample = hn::LoadU(d, job.samples + i);
        const auto level = hn::LoadU(d, job.levels + i);
        all.addCentred(inside, sample, level);
        if constexpr (WithCorners) {
            for (std::size_t k = 0; k < 4; ++k)
                if (restFilled[k])
                    rests[k].addCentred(OutsideCorner(d, inside, job.corners + i, k), sample, level);
        }
    }
    all.finish(d, sums.all);
    for (std::size_t k = 0; k < 4; ++k)
        if (restFilled[k])
            rests[k].finish(d, sums.withoutCorner[k]);
}

// Two passes, as the scalar path: the samples and the means first, then the
// sums centred on them; one pass of raw sums would lose the correlation's
// invariance to a * v + b in cancellation.
bool SumPlaced(const SumJob &job, PlacedSums &sums)
{
    const Tag d;
    const hn::RebindToSigned<Tag> di;
    const std::size_t lanes = hn::Lanes(d);
    const PointMap &map = job.map;
    const auto originX = hn::Set(d, map.originX);
    const auto originY = hn::Set(d, map.originY);
    const auto uX = hn::Set(d, map.uX);
    const auto uY = hn::Set(d, map.uY);
    const auto zero = hn::Zero(d);
    const auto maxX = hn::Set(d, double(job.picture.width - 1));
    const auto maxY = hn::Set(d, double(job.picture.height - 1));
    const std::size_t stride = static_cast<std::size_t>(job.picture.width) + 1;
    const auto rowStride = hn::Set(d, double(stride));
    const double *p00 = job.picture.levels;
    const double *p10 = p00 + 1;
    const double *p01 = p00 + stride;
    const double *p11 = p01 + 1;

    SetInLanes all(d);
    for (std::size_t i = 0; i < job.paddedCount; i += lanes) {
        const auto c = hn::LoadU(d, job.columns + i);
        const auto r = hn::LoadU(d, job.rows + i);
        const auto qx = hn::Sub(hn::Add(originX, hn::Mul(c, uX)), hn::Mul(r, uY));
        const auto qy = hn::Add(hn::Add(originY, hn::Mul(c, uY)), hn::Mul(r, uX));
        // NaN (the padding, or a NaN placement) fails every comparison.
        const auto inside = hn::And(hn::And(hn::Ge(qx, zero), hn::Le(qx, maxX)),
                                    hn::And(hn::Ge(qy, zero), hn::Le(qy, maxY)));
        // Points inside are not negative, so truncation is the scalar path's
        // conversion to an unsigned index; the index is exact in a double.
        const auto ix = hn::Trunc(qx);
        const auto iy = hn::Trunc(qy);
        const auto fx = hn::Sub(qx, ix);
        const auto fy = hn::Sub(qy, iy);
        // Lanes outside read the first pixel, which is always there.
        const auto index = hn::ConvertTo(di, hn::IfThenElseZero(inside, hn::Add(hn::Mul(iy, rowStride), ix)));
        const auto v00 = hn::GatherIndex(d, p00, index);
        const auto v10 = hn::GatherIndex(d, p10, index);
        const auto v01 = hn::GatherIndex(d, p01, index);
        const auto v11 = hn::GatherIndex(d, p11, index);
        const auto top = hn::Add(v00, hn::Mul(fx, hn::Sub(v10, v00)));
        const auto bottom = hn::Add(v01, hn::Mul(fx, hn::Sub(v11, v01)));
        const auto sample = hn::IfThenElseZero(inside, hn::Add(top, hn::Mul(fy, hn::Sub(bottom, top))));
        hn::StoreU(sample, d, job.samples + i);
        hn::StoreU(hn::VecFromMask(d, inside), d, job.insideFlags + i);
        all.addToMeans(d, inside, sample, hn::IfThenElseZero(inside, hn::LoadU(d, job.levels + i)));
    }
    if (!all.centre(d, sums.all))
        return true;
    if (job.corners)
        SumSets<true>(job, all, sums);
    else
        SumSets<false>(job, all, sums);
    return true;
}

#endif

std::int64_t CompiledTarget()
{
    return HWY_TARGET;
}

} // namespace HWY_NAMESPACE
} // namespace gamatch_correlation
HWY_AFTER_NAMESPACE();

#if HWY_ONCE

namespace gamatch_correlation {
HWY_EXPORT(SumPlaced);
HWY_EXPORT(CompiledTarget);
} // namespace gamatch_correlation

namespace {

std::size_t paddedSize(std::size_t count)
{
    using gamatch_correlation::PointPadding;
    return (count + PointPadding - 1) / PointPadding * PointPadding;
}

template <typename T>
std::vector<T> padded(const std::vector<T> &values, T padding)
{
    std::vector<T> out(paddedSize(values.size()), padding);
    std::copy(values.begin(), values.end(), out.begin());
    return out;
}

} // namespace

CorrelationKernel::CorrelationKernel(const std::vector<double> &columns, const std::vector<double> &rows,
                                     const std::vector<double> &levels, const std::vector<unsigned char> &corners)
    : withCorners(!corners.empty())
    , pointColumns(padded(columns, std::numeric_limits<double>::quiet_NaN()))
    , pointRows(padded(rows, std::numeric_limits<double>::quiet_NaN()))
    , pointLevels(padded(levels, 0.0))
    , samples(pointColumns.size())
    , insideFlags(pointColumns.size())
{
    const char *scalar = std::getenv("GAMATCH_SCALAR_FITNESS");
    forced = scalar != nullptr && scalar[0] != '\0' && std::strcmp(scalar, "0") != 0;
    if (withCorners)
        pointCorners = padded(std::vector<std::uint64_t>(corners.begin(), corners.end()), std::uint64_t{0});
}

std::optional<PlacedSums> CorrelationKernel::sums(const GrayPlane &picture, const PointMap &map)
{
    if (forced || pointColumns.empty())
        return std::nullopt;
    gamatch_correlation::SumJob job{};
    job.picture = picture;
    job.map = map;
    job.paddedCount = pointColumns.size();
    job.columns = pointColumns.data();
    job.rows = pointRows.data();
    job.levels = pointLevels.data();
    job.corners = withCorners ? pointCorners.data() : nullptr;
    job.samples = samples.data();
    job.insideFlags = insideFlags.data();
    PlacedSums placed;
    if (!HWY_DYNAMIC_DISPATCH(gamatch_correlation::SumPlaced)(job, placed))
        return std::nullopt;
    ++vectorCount;
    return placed;
}

std::int64_t CorrelationKernel::dispatchedTarget()
{
    return HWY_DYNAMIC_DISPATCH(gamatch_correlation::CompiledTarget)();
}

#endif // HWY_ONCE
