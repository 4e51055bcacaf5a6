// A template taken from a blurrier copy of the scene (out of focus, or
// compressed) matches the sharp picture best at a slightly wrong scale:
// the picture seen a little magnified looks smoother, more like the
// template. Refining against the picture blurred to match the template
// takes that pull out of the placement.
#pragma once

#include "RobustFitness.h"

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
};

// `start` refined on `sharp`'s picture as it is, and on that picture blurred
// by the one of MatchedBlurSigmas that a short refinement near the sharp
// picture's best finds fitting best. The higher correlation wins; the sharp
// picture wins ties, so the result is never worse than refining alone.
// Scale and angle stay within `poses`.
BlurMatch RefineWithMatchedBlur(InvariantFitness &sharp, const ContinuousPlacement &start,
                                const PoseRange &poses = SearchedPoses);
