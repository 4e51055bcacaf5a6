// Whether an answer's scale or angle sits at an end of the poses searched,
// where the best placement may lie just beyond, and what wider range to try.
// Every face (summary, JSON, folder lines, window, Python) reads these.
#pragma once

#include "SearchAnswer.h"
#include "SearchConfiguration.h"
#include "SearchSpace.h"

#include <string>
#include <vector>

enum class RangeEnd { ScaleMin, ScaleMax, AngleMin, AngleMax };

// How near an end a coordinate must be to count as at it: the search's
// own finest step there, the larger of the genome's step over the range
// and the refinement's last step. A walk that an end blocks stops within
// one last step of it; a genome lands on the end itself.
struct RangeEndTolerance {
    double scale = 0.0;
    double angleDeg = 0.0;
};
RangeEndTolerance rangeEndTolerance(const SearchConfiguration &configuration);

// The ends of `poses` that `scale` and `angleDeg` sit at, in the enum's
// order. None on the full circle for the angle, and none at a scale end
// that is already the widest allowed (nothing wider to try).
std::vector<RangeEnd> rangeEndsReached(double scale, double angleDeg, const PoseRange &poses,
                                       const RangeEndTolerance &tolerance);
// The ends an answer sits at; none for a search that cannot search other
// poses than the exact genome's (the absolute difference), whose range
// no option widens.
std::vector<RangeEnd> rangeEndsReached(const SearchAnswer &answer, const SearchConfiguration &configuration);

// "scale_min", "scale_max", "angle_min", "angle_max".
const char *rangeEndName(RangeEnd end);

// `poses` widened past the ends reached: a scale end halved or doubled
// (within LowestScale..HighestScale); an angle range centred on 0 doubled
// about it, any other moved out by its width at the end reached; the full
// circle once the angles would span it or leave -180..180.
PoseRange widenedPoses(const PoseRange &poses, const std::vector<RangeEnd> &ends);

// "the angle lies at the range's end, +15 degrees": where the answer sits;
// empty for no ends.
std::string rangeEndsText(const std::vector<RangeEnd> &ends, const PoseRange &poses);
// The text with the options to try: "...: try --angle-range -30,30"; empty
// for no ends.
std::string rangeLimitNote(const std::vector<RangeEnd> &ends, const PoseRange &poses);
