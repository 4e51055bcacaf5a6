// The components of Robust Mode the window lets a user choose, as the
// command line's --mask, --refine, --pyramid, --candidates, --occlusion,
// --match-blur, --colour, --all-restarts, --restarts, --stall, --instances,
// --scale-range and --angle-range do. By default the preset's.
#pragma once

#include "SearchConfiguration.h"

#include <QSize>

#include <optional>

struct RobustSettings {
    CorrelationComponents parts = RobustSearch(1, 1).correlation;
    // None: the preset's, by the picture's size, the poses and the instances.
    std::optional<int> restarts;
    int stallGenerations = RobustSearch(1, 1).run.stallGenerations;
    // Distinct placements to find, the answer first.
    int instances = 1;
    // The scales and angles searched.
    PoseRange poses = SearchedPoses;

    friend bool operator==(const RobustSettings &, const RobustSettings &) = default;
};

// The robust preset for a picture of `picture`'s size with these
// components. Candidates count only with the pyramid and restarts, instances
// only with restarts, as on the command line.
SearchConfiguration robustConfiguration(const RobustSettings &settings, QSize picture);
