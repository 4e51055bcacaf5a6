// A placement genotype for real photographs: four Gray-coded groups of up to
// 12 bits, read as a continuous position, scale and angle, and scored by a
// function the search chooses (the exact sum of differences or the
// brightness-invariant correlation). The 8-bit TGenoTypeMatch stays the
// window's genotype; this one serves the search modes built around it.
#pragma once

#include "PlacedGenoType.h"
#include "InvariantFitness.h"
#include "SimpleGaCore.h"

#include <functional>
#include <string>

inline constexpr int MaxBitsPerCoordinate = MaxGeneLength / 4;

// Scores a placement in [0, 1], higher is better.
using PlacementScore = std::function<double(const ContinuousPlacement &)>;

// Where the genes can place the template, and how a placement is scored.
struct FinePlacementSpace {
    int bitsPerCoordinate = 12; // 1..MaxBitsPerCoordinate
    // The top-left shift spans 0..pictureWidth and 0..pictureHeight, as the
    // 8-bit genome's does; scale and angle span `poses`, ends included. On
    // the full circle the angle's last step meets its first, which is
    // -180 read as 180, so no turn is held twice.
    double pictureWidth = 0.0;
    double pictureHeight = 0.0;
    PoseRange poses = SearchedPoses;
    PlacementScore score;

    int geneLength() const { return 4 * bitsPerCoordinate; }
    // The placement of four decoded group values, each 0 .. 2^bits - 1.
    ContinuousPlacement placementOf(const double raw[4]) const;
};

class FinePlacementGenome : public PlacedGenoType {
public:
    // `space` must outlive the genotype.
    FinePlacementGenome(GaContext &context, const FinePlacementSpace &space);

    // Copies genes, fitness and the placement; FDecoded stays.
    TGenoType &CopyFrom(const TGenoType &source) override;
    // "[XYSA]:" and the placement with its fitness.
    std::string ToText() const override;
    // Decodes, places and scores the genes.
    double Evaluate() override;
    ContinuousPlacement heldPlacement() const override { return placement_; }
    // The space it was made in: a population's genotypes all share one.
    const FinePlacementSpace &space() const { return *space_; }

    ContinuousPlacement placement_;

private:
    const FinePlacementSpace *space_;
};

// Creates fine genotypes in `space`, which must outlive them.
TGenoTypeClass FineGenoTypeClass(const FinePlacementSpace &space);
