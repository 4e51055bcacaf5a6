// The robust search's tuned constants, together, each with the measurement
// that chose it. The restart budget's own factors are in RestartBudget.cpp.
#pragma once

#include "PoseGridScreen.h"

#include <cstddef>

// The early end ---------------------------------------------------------

// A run may end early (endWhenSure) once the presence model gives the best
// populations' answer, followed down to full resolution, this confidence
// against the other populations' answers. On the benchmark sets, standing
// and held out, the same runs found the template with half the evaluations.
inline constexpr double SureConfidence = 0.99;

// A blurred or compressed template correlates low with the sharp picture
// even at its true place, and its answer becomes sure only when finished
// against the matched blur, as the run's end would finish it. So the early
// end's check finishes the best candidate when it is judged present but not
// sure, once a spot, and gives up after this many spots that stayed unsure.
inline constexpr std::size_t UnsureSpotsFinishedEarly = 3;

// The ring screen ------------------------------------------------------

// The screen of ring profiles pays where populations must find the turn
// among many: over a range of angles wider than this. It runs for several
// instances too, whatever the range: its spots reach copies whose narrow
// hills few populations end on (on the training sets' copies, 151 of 162
// found instead of 144, for no more CPU).
inline constexpr double ScreenedAngleSpanDeg = 90.0;

// The screen's best placements on each band's level that join the
// candidates: refined there, the true one stands out among them.
inline constexpr int ScreenedPerBand = 32;

// Otherwise, looking for one instance, the screen's spots join once the
// populations have spent a third of the run's restarts (the budget's
// total) without being sure: an occluded template's true hill is narrow,
// and some runs' populations never reach it, where the screen finds it
// among its best spots. Runs that end sure sooner, most of them, never pay
// for the screen. On the standard poses the total is 1.5 times the base,
// so the screen joins at half the base restarts (on the training sets 1
// more right answer of 396, on the held-out sets 2 more of 264, for 6 % more
// CPU over both, most of it on absent templates' runs; at a quarter, the
// same); over wider poses it joins later against the base (on the full
// circle, at 4/3 of it), as the total grows with the poses.
inline constexpr long RestartsOverScreenedPartWay = 3;

// The pose grid (poseGridScreen) -----------------------------------------

// Its peaks join wherever the ring screen's spots join; off in the preset,
// as on camera-size pictures it costs several times the populations' CPU.
// - edgeStepPixels: on the held-out camera-size set's standard range, a step
//   of 3 level pixels found what 2 found for 40 % less CPU; 4 loses the
//   truth on the screen's noise fixtures.
// - minimumSide, detailKept: a template of fine detail loses its contrast
//   sooner than a smooth one when shrunk, so the level follows the
//   template's own detail as well as its size.
// - sectorDeg, peaksPerPart: each 45 degrees of each factor of 2 in scale
//   keeps its own best few, so that a strong wrong peak in one part of the
//   poses does not crowd out the true one in another.
inline constexpr PoseGridOptions RobustPoseGrid{
    .edgeStepPixels = 3.0, .minimumSide = 12, .detailKept = 0.6, .sectorDeg = 45.0, .peaksPerPart = 4};

// Following down and finishing ------------------------------------------

// Among hundreds of populations, the one that reached the true place may
// rank low among them on the shrunk pictures (a noisy or occluded template
// scores many wrong places nearly as high there): beyond the components'
// candidates, one more of a band's candidates is followed down for every
// this many of its populations. On the benchmark's largest picture over
// every turn the true candidate ranked 8th and 24th of 500 populations.
inline constexpr long PopulationsPerFollowedCandidate = 10;

// With the matched blur, the distinct peaks finished before the answer is
// chosen: at most this many, and only those that correlate within
// BlurCatchUp of the best. On the benchmark sets a blurred template's true
// place, 0.02 below a wrong one at full resolution, rose by 0.05 to 0.08
// against its matched blur; a clean template's wrong peaks lie further below.
inline constexpr int PeaksFinishedBeforeChoosing = 8;
inline constexpr double BlurCatchUp = 0.05;

// Each band's best distinct candidates on its own level finished whatever
// their rank at full resolution (FinishCorrections::levelBests).
inline constexpr std::size_t LevelBestsFinished = 2;

// A finished peak this close below a scale where the template's shrink
// changes (as a share of that scale) is tried beyond it
// (FinishCorrections::pastShrinkBoundary).
inline constexpr double ShrinkBoundaryReach = 0.01;

// The same place (SamePlace.h) ---------------------------------------------

// Two candidates are the same spot when their centres lie within this share
// of the template's shorter side as placed, and scale (as a share of the
// scale) and angle are as close: the distinct spots of a level, and the
// spots the early end finished, which the finish reuses. Measured in the
// placed template's units (before, in its unplaced side and absolute
// scale): on the five standing sets, seeds 1 and 2, 172 of 476 runs moved
// by less than a tenth of a pixel or in their evaluations (0.05 % fewer),
// none found or judged present otherwise.
inline constexpr double SameSpotShareOfSide = 0.125;
inline constexpr double SameSpotScale = 0.1;
inline constexpr double SameSpotAngleDeg = 4.0;

// Looking for several instances, a new population leaves alone a spot that
// this many earlier ones ended on, within this share of the template's
// shorter side as placed there: the first copy's strong hill would draw most
// populations, and the other copies would stay unvisited. A second visit is
// kept, as one population may end on the right spot at a wrong pose.
inline constexpr int VisitsBeforeLeftAlone = 2;
inline constexpr double VisitedSpotShareOfSide = 0.25;
