// The placement genotype: 32 genes read as four Gray-coded bytes that map to a
// position, a scale and an angle of the template in the picture, whose
// fitness comes from its evaluator (EvalFitness unless it was given another).
#pragma once

#include "ImgHolder.h"
#include "PlacedGenoType.h"
#include "SearchSpace.h"
#include "SimpleGaCore.h"

#include <string>

// Four Gray-coded bytes: x, y, scale, angle.
inline constexpr int PlacementGeneLength = 32;

// The elite fitness at which a run stops.
inline constexpr double StopFitness = 0.99;

class TGenoTypeMatch : public PlacedGenoType {
public:
    // Evaluated by `evaluator`; by EvalFitness, as it is at each evaluation, when none is given.
    explicit TGenoTypeMatch(GaContext &context = DefaultGa, TEvalFitness *evaluator = nullptr);

    // Copies genes, fitness and the eight placement fields; FDecoded stays.
    TGenoType &CopyFrom(const TGenoType &source) override;
    // "[XY]:..." raw values immediately followed by "[XYR]:..." placement and fitness.
    std::string ToText() const override;
    // Decodes, maps, takes the fitness of template 0 from the evaluator and stores it.
    double Evaluate() override;

    // The shift, scale and angle fields as they stand (the angle in [345, 360) or (0, 15]).
    ContinuousPlacement heldPlacement() const override;

    // Fills the four raw fields from genes 0..31.
    void DecodeGenes();
    // Fills the four placement fields from the raw fields and the evaluator's picture size.
    void MapToPlacement();

    int FRawX = 0;
    int FRawY = 0;
    double FRawScale = 0.0;
    double FRawAngle = 0.0;
    int FPosX = 0;
    int FPosY = 0;
    double FScale = 0.0;
    // Degrees in [345, 360) or (0, 15]; -15..0 is wrapped by adding 360.
    double FAngle = 0.0;

private:
    TEvalFitness &evaluator() const { return evaluator_ != nullptr ? *evaluator_ : *EvalFitness; }

    TEvalFitness *evaluator_;
};

// Creates placement genotypes evaluated by `evaluator`, which must outlive them.
TGenoTypeClass PlacementGenoTypeClass(TEvalFitness &evaluator);
