#include "PlacedGenoType.h"

ContinuousPlacement SignedPlacement(ContinuousPlacement held)
{
    // Exact: an angle in [345, 360) lies within a factor of 2 of 360.
    if (held.angleDeg > 180.0)
        held.angleDeg -= 360.0;
    return held;
}

ContinuousPlacement PlacementOf(const TGenoType &genoType)
{
    return SignedPlacement(static_cast<const PlacedGenoType &>(genoType).heldPlacement());
}
