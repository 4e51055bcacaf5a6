// A placement of the template, and the poses a search may give it: the one
// place that bounds scale and angle for every genome, refinement and face.
#pragma once

inline constexpr double ScaleMin = 1.0;
inline constexpr double ScaleMax = 2.0;
// Degrees, centred on 0: -AngleRange/2 .. +AngleRange/2.
inline constexpr int AngleRange = 30;

struct PoseRange {
    double scaleMin = ScaleMin;
    double scaleMax = ScaleMax;
    double angleMinDeg = -AngleRange / 2.0;
    double angleMaxDeg = AngleRange / 2.0;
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
};
