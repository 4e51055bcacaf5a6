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

HWY_INLINE double LaneSum(Tag d, hn::Vec<Tag> v)
{
    return hn::GetLane(hn::SumOfLanes(d, v));
}

// One set of points in lanes: the first pass's count and sums, then the
// second pass's sums centred on the means they give.
struct SetLanes {
    hn::Vec<Tag> count;
    hn::Vec<Tag> sampleSum;
    hn::Vec<Tag> templateSum;
    hn::Vec<Tag> sampleMean;
    hn::Vec<Tag> templateMean;
    hn::Vec<Tag> sampleSquares;
    hn::Vec<Tag> templateSquares;
    hn::Vec<Tag> cross;
};

HWY_INLINE SetLanes EmptySet(Tag d)
{
    const auto zero = hn::Zero(d);
    return {zero, zero, zero, zero, zero, zero, zero, zero};
}

HWY_INLINE void AddToMeans(Tag d, SetLanes &set, hn::Mask<Tag> in, hn::Vec<Tag> sample, hn::Vec<Tag> level)
{
    set.count = hn::Add(set.count, hn::IfThenElseZero(in, hn::Set(d, 1.0)));
    set.sampleSum = hn::Add(set.sampleSum, hn::IfThenElseZero(in, sample));
    set.templateSum = hn::Add(set.templateSum, hn::IfThenElseZero(in, level));
}

// The set's count and means; false when it is empty.
HWY_INLINE bool TakeMeans(Tag d, SetLanes &set, CentredSums &out)
{
    out.count = LaneSum(d, set.count);
    if (out.count == 0.0)
        return false;
    set.sampleMean = hn::Set(d, LaneSum(d, set.sampleSum) / out.count);
    set.templateMean = hn::Set(d, LaneSum(d, set.templateSum) / out.count);
    return true;
}

HWY_INLINE void AddCentred(SetLanes &set, hn::Mask<Tag> in, hn::Vec<Tag> sample, hn::Vec<Tag> level)
{
    const auto s = hn::IfThenElseZero(in, hn::Sub(sample, set.sampleMean));
    const auto t = hn::IfThenElseZero(in, hn::Sub(level, set.templateMean));
    set.sampleSquares = hn::Add(set.sampleSquares, hn::Mul(s, s));
    set.templateSquares = hn::Add(set.templateSquares, hn::Mul(t, t));
    set.cross = hn::Add(set.cross, hn::Mul(s, t));
}

HWY_INLINE void TakeCentred(Tag d, const SetLanes &set, CentredSums &out)
{
    out.sampleSquares = LaneSum(d, set.sampleSquares);
    out.templateSquares = LaneSum(d, set.templateSquares);
    out.cross = LaneSum(d, set.cross);
}

// The points of a chunk outside corner square `corner`, among those inside.
HWY_INLINE hn::Mask<Tag> OutsideCorner(Tag d, hn::Mask<Tag> inside, hn::Vec<hn::RebindToUnsigned<Tag>> cornerBits,
                                       std::uint64_t corner)
{
    const hn::RebindToUnsigned<Tag> du;
    const auto inCorner = hn::TestBit(cornerBits, hn::Set(du, std::uint64_t{1} << corner));
    return hn::AndNot(hn::RebindMask(d, inCorner), inside);
}

// Two passes, as the scalar path: the samples and the means first (their
// sums cost little beside the gathers), then the sums centred on the means;
// one pass of raw sums would lose the correlation's invariance to a * v + b
// in cancellation. With corners, the points outside each corner square are
// a set of their own, rather than the whole less the corner, whose
// difference would lose a small rest in cancellation.
template <bool WithCorners>
HWY_INLINE void SumSets(const SumJob &job, PlacedSums &sums)
{
    const Tag d;
    const hn::RebindToSigned<Tag> di;
    const hn::RebindToUnsigned<Tag> du;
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

    SetLanes all = EmptySet(d);
    // The sets without corner 0, 1, 2 and 3; named, not an array, so that
    // they stay in registers.
    SetLanes rest0 = EmptySet(d);
    SetLanes rest1 = EmptySet(d);
    SetLanes rest2 = EmptySet(d);
    SetLanes rest3 = EmptySet(d);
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
        const auto sample = hn::Add(top, hn::Mul(fy, hn::Sub(bottom, top)));
        const auto level = hn::LoadU(d, job.levels + i);
        hn::StoreU(sample, d, job.samples + i);
        hn::StoreU(hn::VecFromMask(d, inside), d, job.insideFlags + i);
        AddToMeans(d, all, inside, sample, level);
        if constexpr (WithCorners) {
            const auto bits = hn::LoadU(du, job.corners + i);
            AddToMeans(d, rest0, OutsideCorner(d, inside, bits, 0), sample, level);
            AddToMeans(d, rest1, OutsideCorner(d, inside, bits, 1), sample, level);
            AddToMeans(d, rest2, OutsideCorner(d, inside, bits, 2), sample, level);
            AddToMeans(d, rest3, OutsideCorner(d, inside, bits, 3), sample, level);
        }
    }
    if (!TakeMeans(d, all, sums.all))
        return;
    if constexpr (WithCorners) {
        // An empty set adds nothing: its mask is false everywhere.
        TakeMeans(d, rest0, sums.withoutCorner[0]);
        TakeMeans(d, rest1, sums.withoutCorner[1]);
        TakeMeans(d, rest2, sums.withoutCorner[2]);
        TakeMeans(d, rest3, sums.withoutCorner[3]);
    }
    for (std::size_t i = 0; i < job.paddedCount; i += lanes) {
        const auto inside = hn::MaskFromVec(hn::LoadU(d, job.insideFlags + i));
        const auto sample = hn::LoadU(d, job.samples + i);
        const auto level = hn::LoadU(d, job.levels + i);
        AddCentred(all, inside, sample, level);
        if constexpr (WithCorners) {
            const auto bits = hn::LoadU(du, job.corners + i);
            AddCentred(rest0, OutsideCorner(d, inside, bits, 0), sample, level);
            AddCentred(rest1, OutsideCorner(d, inside, bits, 1), sample, level);
            AddCentred(rest2, OutsideCorner(d, inside, bits, 2), sample, level);
            AddCentred(rest3, OutsideCorner(d, inside, bits, 3), sample, level);
        }
    }
    TakeCentred(d, all, sums.all);
    if constexpr (WithCorners) {
        TakeCentred(d, rest0, sums.withoutCorner[0]);
        TakeCentred(d, rest1, sums.withoutCorner[1]);
        TakeCentred(d, rest2, sums.withoutCorner[2]);
        TakeCentred(d, rest3, sums.withoutCorner[3]);
    }
}

bool SumPlaced(const SumJob &job, PlacedSums &sums)
{
    if (job.corners)
        SumSets<true>(job, sums);
    else
        SumSets<false>(job, sums);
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
