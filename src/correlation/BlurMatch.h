// A template taken from a blurrier copy of the scene (out of focus, or
// compressed) matches the sharp picture best at a slightly wrong scale:
// the picture seen a little magnified looks smoother, more like the
// template. Refining against the picture blurred to match the template
// takes that pull out of the placement.
//
// A template cut tightly round an object that lies on other surroundings
// pulls the scale too, the other way: along the object's outline the
// picture blends both, so at the true size the template's outermost pixels
// score low, and a placement a few per cent smaller, whose edge falls
// inside the object, scores higher. Refining once more without those
// pixels takes that pull out.
#pragma once

#include "InvariantFitness.h"
#include "LocalRefinement.h"

#include <array>

// The Gaussian widths, in picture pixels, tried on the picture.
inline constexpr std::array<double, 8> MatchedBlurSigmas{0.25, 0.5, 0.75, 1.0, 1.25, 1.5, 1.75, 2.0};

struct BlurMatch {
    RefineResult refined;
    // The width the picture was blurred by; 0 when the sharp picture matched best.
    double sigma = 0.0;
    // Every correlation taken, the short refinements on each blur included:
    // what the match cost, beyond `refined.evaluations`.
    int evaluations = 0;
    // Whether the template without its outermost pixels matched best.
    bool edgeLeftOut = false;
};

// `start` refined on `sharp`'s picture as it is, and on that picture blurred
// by the one of MatchedBlurSigmas that a short refinement near the sharp
// picture's best finds fitting best. The higher correlation wins; the sharp
// picture wins ties, so the result is never worse than refining alone. On
// the picture that won, the best is refined again without the template's
// outermost pixels (InvariantFitness::withOuterFrameLeftOut), which wins
// when it correlates better still (unless `tryWithoutOuterFrame` is
// false). Scale and angle stay within `poses`. Once `stop` is requested no
// more is blurred or refined: the best so far is returned.
BlurMatch RefineWithMatchedBlur(InvariantFitness &sharp, const ContinuousPlacement &start,
                                const PoseRange &poses = SearchedPoses, bool tryWithoutOuterFrame = true,
                                const StopRequest &stop = {});

// The correlation at `match`'s placement on the picture as the match read it
// (blurred by its sigma, by the template with or without its edge), with the
// template shrunk by at least `shrink` (see withTemplateShrunkAtLeast):
// matches at scales that shrink the template differently compare by it.
double CorrelationAsMatched(const InvariantFitness &sharp, const BlurMatch &match, int shrink,
                            const PoseRange &poses = SearchedPoses);
