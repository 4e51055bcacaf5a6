// Compiled once per instruction set by Highway's foreach_target; the code
// outside HWY_NAMESPACE (under HWY_ONCE) is compiled once and dispatches.
#include "FitnessKernel.h"

#include "ExactSample.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "FitnessKernel.cpp"
#include <hwy/foreach_target.h>
#include <hwy/highway.h>

#ifndef GAMATCH_FITNESS_KERNEL_JOB
#define GAMATCH_FITNESS_KERNEL_JOB
namespace gamatch_fitness {

// Everything one sampling pass reads and writes.
struct SampleJob {
    const PointPlacement *placement;
    int width;
    int height;
    const std::uint32_t *quads;
    int pictureWidth;
    int pictureHeight;
    const std::uint8_t *picture;
    qsizetype pictureStride;
    std::uint8_t *sample;
    qsizetype sampleStride;
    // Work space for one row, paddedWidth entries each, passed from the
    // first pass to the second: the fractions, inside-the-picture flags
    // (all bits set or clear) and gathered neighbours; and the columns whose
    // bytes the exact steps must redo.
    double *fractionX;
    double *fractionY;
    double *insideFlags;
    std::uint32_t *gathered;
    int *openColumns;
    // A lane's rounding is settled when its value lies within this of the
    // nearest integer.
    double settledDistance;
};

} // namespace gamatch_fitness
#endif

HWY_BEFORE_NAMESPACE();
namespace gamatch_fitness {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// Writes the W x H sample bytes; returns how many pixels took the exact
// scalar steps. Each row goes in two passes: the first places the points,
// settles their pixel indices and gathers the neighbours, the second
// interpolates and rounds. One pass would be a single long chain of
// dependent steps per vector (truncation, gather, conversions, rounding),
// and too few of them fit in flight at once to hide its latency.
std::uint64_t SampleTemplate(const SampleJob &job)
{
    const hn::ScalableTag<double> d;
    const hn::Rebind<std::int32_t, decltype(d)> di;
    const hn::Rebind<std::uint32_t, decltype(d)> du;
    const hn::Rebind<std::uint8_t, decltype(d)> d8;
    const std::size_t lanes = hn::Lanes(d);
    const std::size_t width = static_cast<std::size_t>(job.width);

    const PointPlacement &place = *job.placement;
    const auto bound = hn::Set(d, place.bound);
    const auto settledDistance = hn::Set(d, job.settledDistance);
    const auto pictureWidth = hn::Set(d, double(job.pictureWidth));
    const auto pictureHeight = hn::Set(d, double(job.pictureHeight));
    const auto zero = hn::Zero(d);
    const auto byteMask = hn::Set(du, 0xFFu);
    const auto byteMaskSigned = hn::Set(di, 0xFF);
    double *fractionX = job.fractionX;
    double *fractionY = job.fractionY;
    double *insideFlags = job.insideFlags;
    std::uint32_t *gathered = job.gathered;
    int *open = job.openColumns;

    std::uint64_t fallbacks = 0;
    for (int r = 0; r < job.height; ++r) {
        int openCount = 0;
        // Marks the lanes of a chunk that the exact steps must redo.
        auto markOpen = [&](std::size_t c, auto openMask) {
            std::uint8_t bits[8] = {};
            hn::StoreMaskBits(d, openMask, bits);
            for (std::size_t lane = 0; lane < lanes && c + lane < width; ++lane)
                if (bits[lane / 8] >> (lane % 8) & 1)
                    open[openCount++] = static_cast<int>(c + lane);
        };

        const auto rowX = hn::Set(d, place.rowX[static_cast<std::size_t>(r)]);
        const auto rowY = hn::Set(d, place.rowY[static_cast<std::size_t>(r)]);
        for (std::size_t c = 0; c < width; c += lanes) {
            const auto x = hn::Add(rowX, hn::LoadU(d, place.columnX.data() + c));
            const auto y = hn::Add(rowY, hn::LoadU(d, place.columnY.data() + c));
            // Truncations of the ends of each coordinate's interval: equal
            // ends settle the pixel index, and an end past an edge settles
            // that the pixel is white.
            const auto xLow = hn::Trunc(hn::Sub(x, bound));
            const auto xHigh = hn::Trunc(hn::Add(x, bound));
            const auto yLow = hn::Trunc(hn::Sub(y, bound));
            const auto yHigh = hn::Trunc(hn::Add(y, bound));
            const auto outside = hn::Or(hn::Or(hn::Lt(xHigh, zero), hn::Ge(xLow, pictureWidth)),
                                        hn::Or(hn::Lt(yHigh, zero), hn::Ge(yLow, pictureHeight)));
            const auto indexSettled = hn::And(hn::Eq(xLow, xHigh), hn::Eq(yLow, yHigh));
            const auto inside = hn::AndNot(outside, indexSettled);

            const auto ix = hn::IfThenElseZero(inside, xLow);
            const auto iy = hn::IfThenElseZero(inside, yLow);
            const auto index = hn::DemoteTo(di, hn::Add(hn::Mul(iy, pictureWidth), ix));
            hn::StoreU(hn::GatherIndex(du, job.quads, index), du, gathered + c);
            hn::StoreU(hn::Sub(x, ix), d, fractionX + c);
            hn::StoreU(hn::Sub(y, iy), d, fractionY + c);
            hn::StoreU(hn::VecFromMask(d, inside), d, insideFlags + c);
            const auto indexOpen = hn::Not(hn::Or(outside, indexSettled));
            if (!hn::AllFalse(d, indexOpen))
                markOpen(c, indexOpen);
        }

        std::uint8_t *sampleRow = job.sample + r * job.sampleStride;
        for (std::size_t c = 0; c < width; c += lanes) {
            const auto quad = hn::LoadU(du, gathered + c);
            const auto p00 = hn::PromoteTo(d, hn::BitCast(di, hn::And(quad, byteMask)));
            const auto p10 = hn::PromoteTo(d, hn::BitCast(di, hn::And(hn::ShiftRight<8>(quad), byteMask)));
            const auto p01 = hn::PromoteTo(d, hn::BitCast(di, hn::And(hn::ShiftRight<16>(quad), byteMask)));
            const auto p11 = hn::PromoteTo(d, hn::BitCast(di, hn::ShiftRight<24>(quad)));
            const auto fx = hn::LoadU(d, fractionX + c);
            const auto fy = hn::LoadU(d, fractionY + c);
            const auto inside = hn::MaskFromVec(hn::LoadU(d, insideFlags + c));

            const auto top = hn::Add(p00, hn::Mul(fx, hn::Sub(p10, p00)));
            const auto bottom = hn::Add(p01, hn::Mul(fx, hn::Sub(p11, p01)));
            const auto value = hn::Add(top, hn::Mul(fy, hn::Sub(bottom, top)));
            const auto rounded = hn::Round(value);
            const auto roundingSettled = hn::Le(hn::Abs(hn::Sub(value, rounded)), settledDistance);

            // Out-of-range values keep their low eight bits, as in the exact path.
            const auto bytes = hn::And(hn::DemoteTo(di, hn::IfThenElseZero(inside, rounded)), byteMaskSigned);
            if (c + lanes <= width) {
                hn::StoreU(hn::DemoteTo(d8, bytes), d8, sampleRow + c);
            } else {
                std::uint8_t last[64];
                hn::StoreU(hn::DemoteTo(d8, bytes), d8, last);
                std::memcpy(sampleRow + c, last, width - c);
            }
            const auto roundingOpen = hn::AndNot(roundingSettled, inside);
            if (!hn::AllFalse(d, roundingOpen))
                markOpen(c, roundingOpen);
        }

        for (int k = 0; k < openCount; ++k) {
            const TPointEx q = place.exactPoint(open[k], r);
            sampleRow[open[k]] = ExactSample::samplePoint(job.picture, job.pictureStride, job.pictureWidth,
                                                          job.pictureHeight, q.X, q.Y);
        }
        fallbacks += static_cast<std::uint64_t>(openCount);
    }
    return fallbacks;
}

// The sum of |a - b| over two W x H byte images.
std::int64_t SumAbsDiff(const std::uint8_t *a, qsizetype aStride, const std::uint8_t *b, qsizetype bStride, int width,
                        int height)
{
    // At most 32 bytes: templates are often 32 pixels wide, and a wider
    // vector would leave whole rows to the scalar tail.
    const hn::CappedTag<std::uint8_t, 32> d8;
    const hn::Repartition<std::uint64_t, decltype(d8)> d64;
    const std::size_t lanes = hn::Lanes(d8);
    auto sums = hn::Zero(d64);
    std::int64_t rest = 0;
    for (int r = 0; r < height; ++r) {
        const std::uint8_t *rowA = a + r * aStride;
        const std::uint8_t *rowB = b + r * bStride;
        std::size_t c = 0;
        for (; c + lanes <= static_cast<std::size_t>(width); c += lanes) {
            const auto va = hn::LoadU(d8, rowA + c);
            const auto vb = hn::LoadU(d8, rowB + c);
            const auto difference = hn::Or(hn::SaturatedSub(va, vb), hn::SaturatedSub(vb, va));
            sums = hn::Add(sums, hn::SumsOf8(difference));
        }
        for (; c < static_cast<std::size_t>(width); ++c)
            rest += std::abs(int{rowA[c]} - int{rowB[c]});
    }
    return static_cast<std::int64_t>(hn::GetLane(hn::SumOfLanes(d64, sums))) + rest;
}

std::int64_t CompiledTarget()
{
    return HWY_TARGET;
}

} // namespace HWY_NAMESPACE
} // namespace gamatch_fitness
HWY_AFTER_NAMESPACE();

#if HWY_ONCE

namespace gamatch_fitness {
HWY_EXPORT(SampleTemplate);
HWY_EXPORT(SumAbsDiff);
HWY_EXPORT(CompiledTarget);
} // namespace gamatch_fitness

namespace {

using Extended = long double;

// The column tables are padded to a whole number of the widest vectors.
constexpr std::size_t ColumnPadding = 16;
// Keeps the settled distance below 0.5 - valueBound after it is rounded.
constexpr double SettledSlack = 0x1p-40;

} // namespace

FitnessKernel::FitnessKernel()
{
    const char *scalar = std::getenv("GAMATCH_SCALAR_FITNESS");
    forced = scalar != nullptr && scalar[0] != '\0' && std::strcmp(scalar, "0") != 0;
}

void FitnessKernel::preparePicture(const QImage &picture)
{
    const qint64 key = picture.cacheKey();
    if (key == quadsKey)
        return;
    const int pw = picture.width();
    const int ph = picture.height();
    // One word even for an empty picture: lanes outside gather entry 0.
    std::vector<std::uint32_t> packed(
        std::max<std::size_t>(1, static_cast<std::size_t>(pw) * static_cast<std::size_t>(ph)), 0u);
    const qsizetype stride = picture.bytesPerLine();
    for (int iy = 0; iy < ph; ++iy) {
        const std::uint8_t *row = picture.constScanLine(iy);
        const bool lastRow = iy == ph - 1;
        for (int ix = 0; ix < pw; ++ix) {
            const bool lastColumn = ix == pw - 1;
            const std::uint32_t p00 = row[ix];
            const std::uint32_t p10 = lastColumn ? p00 : row[ix + 1];
            const std::uint32_t p01 = lastRow ? p00 : row[stride + ix];
            const std::uint32_t p11 = lastColumn || lastRow ? p01 : row[stride + ix + 1];
            packed[static_cast<std::size_t>(iy) * static_cast<std::size_t>(pw) + static_cast<std::size_t>(ix)] =
                p00 | p10 << 8 | p01 << 16 | p11 << 24;
        }
    }
    quads = std::make_shared<const std::vector<std::uint32_t>>(std::move(packed));
    quadsKey = key;
}

void FitnessKernel::sharePreparedPicture(const FitnessKernel &other)
{
    quads = other.quads;
    quadsKey = other.quadsKey;
}

double FitnessKernel::evaluate(const QImage &picture, const QImage &templ, const TRotatePoints &outline, QImage &sample)
{
    const int w = templ.width();
    const int h = templ.height();
    preparePicture(picture);
    const std::size_t paddedWidth = (static_cast<std::size_t>(w) + ColumnPadding - 1) / ColumnPadding * ColumnPadding;
    placement.place(outline, w, h, paddedWidth);
    rowFractions.resize(3 * paddedWidth);
    rowGathered.resize(paddedWidth);
    rowOpen.resize(paddedWidth);

    gamatch_fitness::SampleJob job{};
    job.placement = &placement;
    job.width = w;
    job.height = h;
    job.quads = quads->data();
    job.pictureWidth = picture.width();
    job.pictureHeight = picture.height();
    job.picture = picture.constBits();
    job.pictureStride = picture.bytesPerLine();
    job.sample = sample.bits();
    job.sampleStride = sample.bytesPerLine();
    job.fractionX = rowFractions.data();
    job.fractionY = job.fractionX + paddedWidth;
    job.insideFlags = job.fractionY + paddedWidth;
    job.gathered = rowGathered.data();
    job.openColumns = rowOpen.data();
    job.settledDistance = 0.5 - placement.valueBound - SettledSlack;
    const std::uint64_t fallbacks = HWY_DYNAMIC_DISPATCH(gamatch_fitness::SampleTemplate)(job);
    tally.pixels += static_cast<std::uint64_t>(w) * static_cast<std::uint64_t>(h);
    tally.fallbacks += fallbacks;

    const std::int64_t sad = HWY_DYNAMIC_DISPATCH(gamatch_fitness::SumAbsDiff)(
        sample.constBits(), sample.bytesPerLine(), templ.constBits(), templ.bytesPerLine(), w, h);
    const std::int64_t n = static_cast<std::int64_t>(h) * 255 * w;
    return static_cast<double>(1.0L - static_cast<Extended>(sad) / static_cast<Extended>(n));
}

std::vector<std::int64_t> FitnessKernel::availableTargets()
{
    std::vector<std::int64_t> targets = hwy::SupportedAndGeneratedTargets();
    return targets;
}

void FitnessKernel::restrictTargets(std::int64_t target)
{
    hwy::SetSupportedTargetsForTest(target);
}

std::string FitnessKernel::targetName(std::int64_t target)
{
    return hwy::TargetName(target);
}

std::int64_t FitnessKernel::dispatchedTarget()
{
    return HWY_DYNAMIC_DISPATCH(gamatch_fitness::CompiledTarget)();
}

#endif // HWY_ONCE
