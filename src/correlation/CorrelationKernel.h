// The sums of InvariantFitness's correlation in double lanes, with the best
// instruction set the CPU offers (chosen at run time): the template points
// placed, the inside test, the bilinear samples gathered from the picture,
// then the means and the centred sums, and with corner occlusion the same
// for the points outside each corner square. InvariantFitness finishes the
// correlation from the sums.
//
// Each point's landing, inside test and sample are the scalar path's own
// operations in the same order, so they are bit for bit the same; only the
// order of the additions differs (each lane sums its share of the points,
// then the lanes are added). Bound, checked on every target by
// tests/correlation/test_CorrelationKernel.cpp:
//
//     |vector - scalar| <= 1e-9 * max(1, |scalar|)
//
// which, as the correlation lies in [-1, 1], is 1e-9 absolute. Every set's
// sums are centred on the set's own mean (two passes), so reordering its n
// additions moves s * s and t * t by about n u of themselves and s * t by
// n u of sqrt(s*s * t*t) (Cauchy-Schwarz), u = 2^-53: the correlation moves
// by about 3 n u, 3e-11 for 10^5 points. The bound cannot hold where the
// scalar result jumps: a sum of squares within rounding of the flatness
// floor (1e-9 per point), where one path may call a side flat and the
// other not.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

// Sums over a set of the samples inside: its size, and of the picture
// samples s and template levels t, each centred on its own mean over the
// set, s * s, t * t and s * t.
struct CentredSums {
    double count = 0.0;
    double sampleSquares = 0.0;
    double templateSquares = 0.0;
    double cross = 0.0;
};

// Everything the correlation is finished from: the sums over all the points
// inside and, with corner occlusion, over those outside each corner square
// (0 top left, 1 top right, 2 bottom left, 3 bottom right).
struct PlacedSums {
    CentredSums all;
    std::array<CentredSums, 4> withoutCorner{};
};

// Where the template point (c, r) lands in the picture:
// (originX + c * uX - r * uY, originY + c * uY + r * uX), in that order of
// operations.
struct PointMap {
    double originX = 0.0;
    double originY = 0.0;
    double uX = 1.0;
    double uY = 0.0;
};

// One plane of the picture as InvariantFitness keeps it (its gray, or one
// colour channel): width + 1 doubles a row and
// height + 1 rows, the last column and row repeating the ones before.
struct GrayPlane {
    const double *levels = nullptr;
    int width = 0;
    int height = 0;
};

class CorrelationKernel {
public:
    CorrelationKernel() = default;
    // The unmasked template points: column, row, level (centred) and the
    // corner squares each lies in as bits (empty without the tolerance).
    // Honours GAMATCH_SCALAR_FITNESS as FitnessKernel does.
    CorrelationKernel(const std::vector<double> &columns, const std::vector<double> &rows,
                      const std::vector<double> &levels, const std::vector<unsigned char> &corners);

    bool scalarForced() const { return forced; }
    void setScalarForced(bool scalar) { forced = scalar; }

    // The sums at the points that land inside `picture`
    // (0 <= x <= width - 1, likewise y); nothing when the scalar path is to
    // take this correlation: forced, or the dispatched instruction set is the
    // portable one, whose emulated lanes gain nothing over the scalar loop.
    // Not const: it keeps the samples between its two passes.
    std::optional<PlacedSums> sums(const GrayPlane &picture, const PointMap &map);

    // Correlations this kernel has summed in lanes, since construction.
    std::uint64_t vectorCorrelations() const { return vectorCount; }

    // The instruction set the correlation now dispatches to; FitnessKernel's
    // restrictTargets narrows it as it narrows the fitness.
    static std::int64_t dispatchedTarget();

private:
    bool forced = false;
    std::uint64_t vectorCount = 0;
    bool withCorners = false;
    // The points, padded to a whole number of the widest vectors: padding
    // points lie at NaN, so they fail the inside test like a point outside.
    std::vector<double> pointColumns;
    std::vector<double> pointRows;
    std::vector<double> pointLevels;
    std::vector<std::uint64_t> pointCorners;
    // Work space between the passes: the samples and the inside flags.
    std::vector<double> samples;
    std::vector<double> insideFlags;
};
