// The corrections a robust answer is finished with, in the order they
// apply, each with its reason and a switch to turn it off for an
// experiment. The preset has every one on; the matched blur itself is
// CorrelationComponents::matchBlur, and the others apply only with it.
#pragma once

struct FinishCorrections {
    // 1. Each band's two best on its own level (LevelBestsFinished) are
    // finished whatever their rank at full resolution, within the catch-up:
    // a blurred template matches the shrunk picture, itself smoother, best at
    // its true place, where the sharp picture ranks that place below many
    // wrong ones (10th of 12 peaks for a held-out blurred coin).
    bool levelBests = true;
    // 2. Where the peaks' scales shrink the template differently, they are
    // chosen for finishing, and the finished ones ranked, by their
    // correlations with the most shrunk of those templates: a shrunk
    // template is smoother, and a noisy one correlated higher shrunk at a
    // wrong place, or pinned at the edge below scale 1, than whole at its
    // true place above it.
    bool sameTemplateRanking = true;
    // 3. After the matched blur, the answer is refined again without the
    // template's outer frame of pixels when that correlates better: a copy
    // pasted on other surroundings blends them along its outline, which
    // pulled the scale a few per cent small. On smooth textures it can
    // overshoot instead; leaving it out found 160 of the five presence sets'
    // 180 copies instead of 166.
    bool outerFrame = true;
    // 4. A peak finished just below a scale where the template's shrink
    // changes (within ShrinkBoundaryReach) is refined on with the shrunk
    // template, which compares both sides, and finished again beyond the
    // boundary when it gets there: the shrunk template is smoother and scores
    // a little higher, so no refinement crosses up.
    bool pastShrinkBoundary = true;

    friend bool operator==(const FinishCorrections &, const FinishCorrections &) = default;
};
