// The vector path of CalcFitness: samples the picture under a placement in
// double lanes with the best instruction set the CPU offers (chosen at run
// time), recomputes with the exact scalar steps every pixel whose byte its
// error bound cannot decide, and measures the sample against the template.
// Fitness and sample are bit for bit those of the scalar path.
#pragma once

#include "Affine.h"
#include "PointPlacement.h"

#include <QImage>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class FitnessKernel {
public:
    // Honours GAMATCH_SCALAR_FITNESS: set to anything but "0" or empty, the
    // scalar path is forced.
    FitnessKernel();

    bool scalarForced() const { return forced; }
    void setScalarForced(bool scalar) { forced = scalar; }

    // 1 - SAD / (W * H * 255) of `templ` (W, H >= 1) placed in `picture` as
    // `outline` says; `sample` (W x H, 8-bit gray) receives the sampled bytes.
    double evaluate(const QImage &picture, const QImage &templ, const TRotatePoints &outline, QImage &sample);

    // Pixels sampled and pixels recomputed by the exact steps, since
    // construction or the last reset.
    struct Counts {
        std::uint64_t pixels = 0;
        std::uint64_t fallbacks = 0;
    };
    const Counts &counts() const { return tally; }
    void resetCounts() { tally = Counts{}; }

    // The instruction sets this machine can run and this build carries,
    // best first; restricting to one makes every kernel use it (0 lifts
    // the restriction). For tests and measurements.
    static std::vector<std::int64_t> availableTargets();
    static void restrictTargets(std::int64_t target);
    static std::string targetName(std::int64_t target);
    // The instruction set the kernels now dispatch to.
    static std::int64_t dispatchedTarget();

    // Packs `picture` now, as the first evaluate() on it would; nothing when
    // it is the picture packed last (same QImage::cacheKey).
    void preparePicture(const QImage &picture);
    // Takes the packed picture of `other` without copying it: kernels that
    // evaluate on one picture on several threads read it together, and
    // preparing another picture replaces it here alone.
    void sharePreparedPicture(const FitnessKernel &other);
    // The packed words; nullptr before the first picture is prepared.
    const std::uint32_t *packedPicture() const { return quads ? quads->data() : nullptr; }

private:

    bool forced = false;
    Counts tally;
    PointPlacement placement;
    // Each picture pixel with its right, lower and lower-right neighbours
    // packed into one word (p00 | p10 << 8 | p01 << 16 | p11 << 24) under the
    // edge rules of the exact path, so one gather fetches all four. Never
    // written once made, so that kernels may share it.
    std::shared_ptr<const std::vector<std::uint32_t>> quads;
    qint64 quadsKey = -1;
    // Work space of one row, passed between the kernel's two passes.
    std::vector<double> rowFractions;
    std::vector<std::uint32_t> rowGathered;
    std::vector<int> rowOpen;
};
