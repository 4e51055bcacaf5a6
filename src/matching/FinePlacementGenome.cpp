#include "FinePlacementGenome.h"

#include "PlacementGenome.h"

#include <cstdio>

ContinuousPlacement FinePlacementSpace::placementOf(const double raw[4]) const
{
    const double steps = static_cast<double>((1 << bitsPerCoordinate) - 1);
    return {raw[0] / steps * pictureWidth, raw[1] / steps * pictureHeight, 1.0 + raw[2] / steps,
            -15.0 + 30.0 * raw[3] / steps};
}

TGenoTypeFine::TGenoTypeFine(TGaContext &context, const FinePlacementSpace &space)
    : TGenoType(context)
    , FSpace(&space)
{
}

TGenoType &TGenoTypeFine::CopyFrom(const TGenoType &source)
{
    TGenoType::CopyFrom(source);
    FPlacement = static_cast<const TGenoTypeFine &>(source).FPlacement;
    return *this;
}

std::string TGenoTypeFine::ToText() const
{
    char text[160];
    std::snprintf(text, sizeof text, "[XYSA]:%.2f,%.2f,%.4f,%.2f; [FT]:%.4f;", FPlacement.x, FPlacement.y,
                  FPlacement.scale, FPlacement.angleDeg, Fitness());
    return text;
}

double TGenoTypeFine::Evaluate()
{
    const int bits = FSpace->bitsPerCoordinate;
    DecodeGray(4, bits);
    double raw[4] = {0.0, 0.0, 0.0, 0.0};
    for (int group = 0; group < 4; ++group) {
        for (int i = 0; i < bits; ++i)
            raw[group] = raw[group] * 2.0 + FDecoded[static_cast<std::size_t>(group * bits + i)];
    }
    FPlacement = FSpace->placementOf(raw);
    FFitness = FSpace->score(FPlacement);
    return FFitness;
}

TGenoTypeClass FineGenoTypeClass(const FinePlacementSpace &space)
{
    return [&space](TGaContext &context) { return std::make_unique<TGenoTypeFine>(context, space); };
}

ContinuousPlacement PlacementOf(const TGenoType &genoType)
{
    if (const auto *fine = dynamic_cast<const TGenoTypeFine *>(&genoType))
        return fine->FPlacement;
    const auto &match = static_cast<const TGenoTypeMatch &>(genoType);
    // Angles of the 8-bit genome are held in [345, 360) or (0, 15].
    const double signedAngle = match.FAngle > 180.0 ? match.FAngle - 360.0 : match.FAngle;
    return {double(match.FPosX), double(match.FPosY), match.FScale, signedAngle};
}
