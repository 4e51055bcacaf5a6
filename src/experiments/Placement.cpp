#include "Placement.h"

#include "InvariantFitness.h"

#include <cmath>

Placement truthPlacement(double x, double y, double scale, double angle, int templateWidth, int templateHeight)
{
    Placement placement;
    placement.x = x;
    placement.y = y;
    // Dividing by 2.0 keeps the half pixel: a width of 51 adds 25.5.
    placement.centreX = x + templateWidth / 2.0;
    placement.centreY = y + templateHeight / 2.0;
    placement.scale = scale;
    placement.angle = NormalisedAngle(angle);
    return placement;
}

Placement placementOf(const ContinuousPlacement &placement, int templateWidth, int templateHeight)
{
    return truthPlacement(placement.x, placement.y, placement.scale, placement.angleDeg, templateWidth, templateHeight);
}

PlacementError placementError(const Placement &found, const Placement &truth, const Tolerance &tolerance)
{
    PlacementError error;
    error.centrePixels = std::hypot(found.centreX - truth.centreX, found.centreY - truth.centreY);
    error.scale = found.scale - truth.scale;
    // Wrapped again after subtracting: 179 against -179 differs by 358, which becomes -2.
    error.angleDegrees = NormalisedAngle(found.angle - truth.angle);
    error.found = withinTolerance(error, tolerance);
    return error;
}

bool withinTolerance(const PlacementError &error, const Tolerance &tolerance)
{
    // The limits are inclusive, and all three must hold.
    return error.centrePixels <= tolerance.centrePixels && std::fabs(error.scale) <= tolerance.scale
        && std::fabs(error.angleDegrees) <= tolerance.angleDegrees;
}
