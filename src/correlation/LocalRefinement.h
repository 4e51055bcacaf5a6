// A local refinement of a placement: a compass search, and along ridges
// a pattern search, that keeps scale and angle within a pose range and
// takes any correlation to climb.
#pragma once

#include "SearchSpace.h"
#include "StopRequest.h"

#include <functional>

class InvariantFitness;

// The correlation to climb at a placement.
using PlacementCorrelation = std::function<double(const ContinuousPlacement &)>;

struct RefineOptions {
    // First step of each coordinate; each is halved together when no move improves.
    double positionStep = 1.0;
    double scaleStep = 0.02;
    double angleStepDeg = 1.0;
    // Stops after this many halvings, or after maxEvaluations correlations.
    int halvings = 7;
    int maxEvaluations = 600;
    // The scale and angle stay within these poses, and on the full circle
    // the angle moves on through +-180; x and y are free.
    PoseRange poses = SearchedPoses;
    // Where scale and shift trade off, the best placements lie on a ridge
    // across the coordinates, which steps along one coordinate at a time
    // only creep up as they shorten. Following ridges, the compass search
    // goes on from where it ends as a pattern search: each round of steps
    // that improves is followed by a jump the same way. Each search has its
    // own halvings and maxEvaluations.
    bool followRidges = false;
    // Once requested, no more steps are scored: the best so far is returned.
    StopRequest stop{};
};

struct RefineResult {
    ContinuousPlacement placement;
    double correlation = 0.0;
    int evaluations = 0;
};

// A compass search on `correlate` from `start`: tries one step up and
// down in x, y, scale and angle, moves to the best that improves, and halves
// all steps when none does. With followRidges it goes on from there
// stepping through the coordinates in turn, keeping each step that improves,
// and jumping on by the round's whole move while that improves. Only strict
// improvements are taken, so the result is never worse than the start (the
// start itself when nothing improves; its correlation counts as the first
// evaluation). On the full circle a moved
// angle is normalised to (-180, 180].
RefineResult refinePlacement(const PlacementCorrelation &correlate, const ContinuousPlacement &start,
                             const RefineOptions &options = {});
// The same on fitness.correlation.
RefineResult refinePlacement(InvariantFitness &fitness, const ContinuousPlacement &start,
                             const RefineOptions &options = {});
