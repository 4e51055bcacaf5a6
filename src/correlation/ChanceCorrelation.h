// What a template's correlation with a picture looks like by chance: the
// statistics a presence decision weighs an answer's score against. Both are
// computed from the pictures alone, with no generator: the same pictures
// always give the same figures.
#pragma once

#include "InvariantFitness.h"
#include "SearchSpace.h"
#include "StopRequest.h"

// Correlations are compared as Fisher's z = atanh(r), in which the chance
// correlation of n independent pixels spreads as 1 / sqrt(n - 3) whatever r.
double FisherZ(double correlation);

struct ChanceScores {
    // Mean and standard deviation of FisherZ over placements spread evenly
    // over the searched poses; sd 0 when the template or the picture is flat.
    double meanZ = 0.0;
    double sdZ = 0.0;
    int placements = 0;
};

// The correlation at `count` placements of a Halton sequence over shifts
// that keep the unturned template inside the picture, scales and angles of
// `poses`. Writes only the evaluator's sample buffer. Once `stop` is
// requested no more are taken: `placements` says how many were.
ChanceScores SampleChanceScores(InvariantFitness &fitness, int count, const PoseRange &poses = SearchedPoses,
                                const StopRequest &stop = {});

struct TemplateInformation {
    // Pixels over which the template's levels stay alike (in colour, those
    // of every channel read): its standard deviation over that of its
    // neighbour differences, at least 0.5 and at
    // most the template's shorter side. Infinite for a flat template.
    double correlationLength = 0.0;
    // About how many independent values the template holds: unmasked pixels
    // over the square of that length, or the participation ratio of the
    // squared neighbour differences (how many pixels share the detail) if
    // fewer. 0 for a flat template.
    double independentPixels = 0.0;
};

TemplateInformation TemplateInformationOf(const InvariantFitness &fitness);

// About how many placements of the template on the picture are independent
// of each other by chance: shifts one correlation length apart, and scales
// and turns that move the template's edge by that length.
double IndependentPlacements(const InvariantFitness &fitness, const TemplateInformation &information,
                             const PoseRange &poses = SearchedPoses);
