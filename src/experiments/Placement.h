// A placement in the words of the summary: the shift of the template's
// top-left corner, the centre of the placed template, the scale and the
// angle signed in degrees; and how far it lies from a known placement.
#pragma once

#include <optional>

struct ContinuousPlacement;

struct Placement {
    double x = 0.0;       // shift of the unturned template's top-left corner, pixels
    double y = 0.0;
    double centreX = 0.0; // where the template's centre lands: x + W/2, y + H/2
    double centreY = 0.0;
    double scale = 1.0;
    double angle = 0.0;   // degrees, signed: in (-180, 180]
};

// The tolerances within which a run counts as having found the truth.
struct Tolerance {
    double centrePixels = 3.0;
    double scale = 0.05;
    double angleDegrees = 1.5;
};

struct PlacementError {
    double centrePixels = 0.0; // distance between the centres
    double scale = 0.0;        // found - true
    double angleDegrees = 0.0; // found - true, wrapped into (-180, 180]
    bool found = false;
};

// A placement genotype's placement (see PlacementOf) for a template of
// templateWidth x templateHeight, which turns and scales about its own centre.
Placement placementOf(const ContinuousPlacement &placement, int templateWidth, int templateHeight);

// A truth given as shift, scale and angle, completed with its centre.
Placement truthPlacement(double x, double y, double scale, double angle, int templateWidth, int templateHeight);

PlacementError placementError(const Placement &found, const Placement &truth, const Tolerance &tolerance);

// Whether errors of these sizes count as found.
bool withinTolerance(const PlacementError &error, const Tolerance &tolerance);
