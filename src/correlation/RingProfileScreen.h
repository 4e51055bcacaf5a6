// Where a template that may be turned any way could lie, found without
// trying its turns. A ring about the template's centre keeps its mean gray
// level however the template turns, so comparing the template's ring profile
// (the means of its rings, centre outwards) with the picture's around each
// point, at each scale, finds the likely centres and scales over every angle
// at once; only at the best of them are the angles tried.
#pragma once

#include "CorrelationPyramid.h"
#include "SearchSpace.h"
#include "StopRequest.h"

#include <vector>

struct RingScreenOptions {
    // The best centres, each at its best scale, whose angles are tried.
    int spots = 128;
    // Scales tried at each point: a step of this much in their logarithm.
    double logScaleStep = 0.04;
    // The angles tried at a spot over a whole turn (fewer over a narrower range).
    int anglesPerTurn = 72;
    // The rings are a level pixel wide at a screen's smallest scale, and too
    // few to tell templates apart at many times that: a range of scales wider
    // than this ratio is screened in parts, each with rings of its own.
    double widestScaleRatio = 2.0;
    // Once requested, the screen ends with the placements it has.
    StopRequest stop{};
};

struct ScreenedPlacement {
    // At full resolution; its correlation on the screened level.
    ContinuousPlacement placement;
    double correlation = 0.0;
};

struct RingScreen {
    // The best placements, best first, at most the `keep` asked for.
    std::vector<ScreenedPlacement> placements;
    // The correlations the angles took.
    int evaluations = 0;
};

// The ring profiles of the template at full resolution (its unmasked pixels,
// within the circle its shorter side spans, in as many rings as that radius
// has pixels on `level` at the smallest scale of each part of the scales)
// and of the picture on `level`, compared by their correlation at scales of
// `poses`; at the best spots, angles of `poses` evenly apart, scored on
// `level`. Reads no generator: the same pictures give the same spots.
RingScreen ScreenByRingProfiles(CorrelationPyramid &pyramid, int level, const PoseRange &poses, int keep,
                                const RingScreenOptions &options = {});
