#include "FinePlacementGenome.h"

#include "PlacementGenome.h"

#include <cstdio>

ContinuousPlacement FinePlacementSpace::placementOf(const double raw[4]) const
{
    const double steps = static_cast<double>((1 << bitsPerCoordinate) - 1);
    const double angleSpan = poses.angleMaxDeg - poses.angleMinDeg;
    const double angleDeg = poses.fullCircle()
        ? NormalisedAngle(poses.angleMinDeg + angleSpan * raw[3] / (steps + 1.0))
        : poses.angleMinDeg + angleSpan * raw[3] / steps;
    return {raw[0] / steps * pictureWidth, raw[1] / steps * pictureHeight,
            poses.scaleMin + (poses.scaleMax - poses.scaleMin) * raw[2] / steps, angleDeg};
}

FinePlacementGenome::FinePlacementGenome(GaContext &context, const FinePlacementSpace &space)
    : PlacedGenoType(context)
    , space_(&space)
{
}

TGenoType &FinePlacementGenome::CopyFrom(const TGenoType &source)
{
    TGenoType::CopyFrom(source);
    placement_ = static_cast<const FinePlacementGenome &>(source).placement_;
    return *this;
}

std::string FinePlacementGenome::ToText() const
{
    char text[160];
    std::snprintf(text, sizeof text, "[XYSA]:%.2f,%.2f,%.4f,%.2f; [FT]:%.4f;", placement_.x, placement_.y,
                  placement_.scale, placement_.angleDeg, Fitness());
    return text;
}

double FinePlacementGenome::Evaluate()
{
    const int bits = space_->bitsPerCoordinate;
    DecodeGray(4, bits);
    double raw[4] = {0.0, 0.0, 0.0, 0.0};
    for (int group = 0; group < 4; ++group) {
        for (int i = 0; i < bits; ++i)
            raw[group] = raw[group] * 2.0 + FDecoded[static_cast<std::size_t>(group * bits + i)];
    }
    placement_ = space_->placementOf(raw);
    FFitness = space_->score(placement_);
    return FFitness;
}

TGenoTypeClass FineGenoTypeClass(const FinePlacementSpace &space)
{
    return [&space](GaContext &context) { return std::make_unique<FinePlacementGenome>(context, space); };
}
