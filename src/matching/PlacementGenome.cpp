/*
 * Turns a string of genes into a placement of the template and scores it. Evaluation runs genes to
 * raw bytes to placement to fitness, each step reading the fields the one before it wrote, so the
 * order matters. The results stay in the object, where copying, printing and reporting read them
 * without evaluating again.
 */
#include "PlacementGenome.h"

#include "ImgHolder.h"

#include <cstdio>

namespace {

using Extended = long double;

} // namespace

// A null evaluator is stored as it is and resolved at each use, so the global one need not exist
// yet.
TGenoTypeMatch::TGenoTypeMatch(GaContext &context, TEvalFitness *evaluator)
    : PlacedGenoType(context)
    , evaluator_(evaluator)
{
}

ContinuousPlacement TGenoTypeMatch::heldPlacement() const
{
    return {double(FPosX), double(FPosY), FScale, FAngle};
}

TGenoTypeClass PlacementGenoTypeClass(TEvalFitness &evaluator)
{
    return [&evaluator](GaContext &context) { return std::make_unique<TGenoTypeMatch>(context, &evaluator); };
}

TGenoType &TGenoTypeMatch::CopyFrom(const TGenoType &source)
{
    TGenoType::CopyFrom(source);
    // The cast is unchecked: the source must be a TGenoTypeMatch.
    const auto &other = static_cast<const TGenoTypeMatch &>(source);
    FRawX = other.FRawX;
    FRawY = other.FRawY;
    FRawScale = other.FRawScale;
    FRawAngle = other.FRawAngle;
    FPosX = other.FPosX;
    FPosY = other.FPosY;
    FScale = other.FScale;
    FAngle = other.FAngle;
    return *this;
}

std::string TGenoTypeMatch::ToText() const
{
    char raw[128];
    char placed[160];
    std::snprintf(raw, sizeof raw, "[XY]:%3d,%3d; [RT]:%3.2f; [AG]:%3.2f;", FRawX, FRawY, FRawScale, FRawAngle);
    std::snprintf(placed, sizeof placed, "[XYR]:%3d,%3d; [RTR]:%3.2f; [AGR]:%3.2f; [FT]:%3.2f;", FPosX, FPosY, FScale,
                  FAngle, Fitness());
    return std::string(raw) + placed;
}

double TGenoTypeMatch::Evaluate()
{
    DecodeGenes();
    MapToPlacement();
    // With no template loaded this yields 0.0, which is stored like any other fitness.
    const double f = evaluator().CalcFitness(0, FPosX, FPosY, FAngle, FScale);
    FFitness = f;
    return f;
}

void TGenoTypeMatch::DecodeGenes()
{
    DecodeGray(4, 8);
    FRawX = 0;
    FRawY = 0;
    FRawScale = 0.0;
    FRawAngle = 0.0;
    // The first bit of each byte weighs most: 1 followed by seven zeros gives 128.
    for (int i = 0; i < 8; ++i) {
        FRawX = FRawX * 2 + FDecoded[i];
        FRawY = FRawY * 2 + FDecoded[8 + i];
        FRawScale = FRawScale * 2.0 + FDecoded[16 + i];
        FRawAngle = FRawAngle * 2.0 + FDecoded[24 + i];
    }
}

void TGenoTypeMatch::MapToPlacement()
{
    const int gw = evaluator().FGrayPicture.width();
    const int gh = evaluator().FGrayPicture.height();
    // Truncated toward zero, which for these non-negative values is the integer quotient.
    FPosX = static_cast<int>((gw * FRawX) / 255.0L);
    // A raw 255 gives the full height, one past the last row; 128 in a height of 480 gives 240.
    FPosY = static_cast<int>((gh * FRawY) / 255.0L);
    FScale = static_cast<double>(Extended(ScaleMax - ScaleMin) * FRawScale / 255.0L + ScaleMin);
    // Zero would need a raw value of 127.5, so it never occurs: over a range of 30 degrees, 127
    // gives about -0.06, wrapped to 359.94.
    FAngle = static_cast<double>(Extended(AngleRange) * FRawAngle / 255.0L - AngleRange / 2.0L);
    if (FAngle < 0)
        FAngle = static_cast<double>(Extended(FAngle) + 360.0L);
}
