// A placement of the template, and the poses a search may give it: the one
// place that bounds scale and angle for every genome, refinement and face.
#pragma once

#include <cmath>

inline constexpr double ScaleMin = 1.0;
inline constexpr double ScaleMax = 2.0;
// Degrees, centred on 0: -AngleRange/2 .. +AngleRange/2.
inline constexpr int AngleRange = 30;

// The widest poses a search may be asked to cover: scales a sixteenth of
// each other apart, and every turn.
inline constexpr double LowestScale = 0.25;
inline constexpr double HighestScale = 4.0;
inline constexpr double LowestAngleDeg = -180.0;
inline constexpr double HighestAngleDeg = 180.0;

// An angle in degrees as the same turn in (-180, 180].
inline double NormalisedAngle(double degrees)
{
    const double wrapped = std::fmod(degrees, 360.0);
    if (wrapped > 180.0)
        return wrapped - 360.0;
    if (wrapped <= -180.0)
        return wrapped + 360.0;
    return wrapped;
}

struct PoseRange {
    double scaleMin = ScaleMin;
    double scaleMax = ScaleMax;
    double angleMinDeg = -AngleRange / 2.0;
    double angleMaxDeg = AngleRange / 2.0;

    // Every turn: angles wrap around at +-180 instead of ending there.
    bool fullCircle() const { return angleMaxDeg - angleMinDeg >= 360.0; }

    friend bool operator==(const PoseRange &, const PoseRange &) = default;
};
inline constexpr PoseRange SearchedPoses{};

// The template's top-left shift in the picture, before it turns and scales
// about its own centre, and that scale and turn.
struct ContinuousPlacement {
    double x = 0.0;
    double y = 0.0;
    double scale = 1.0;
    // Degrees, positive clockwise on the screen (y points down).
    double angleDeg = 0.0;
    friend bool operator==(const ContinuousPlacement &, const ContinuousPlacement &) = default;
};
