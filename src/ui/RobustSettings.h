// The components of Robust Mode the window lets a user choose, as the
// command line's --mask, --refine, --pyramid, --candidates, --occlusion,
// --match-blur, --colour, --all-restarts, --restarts, --stall, --instances,
// --scale-range and --angle-range do. By default the preset's.
#pragma once

#include "SearchConfiguration.h"

#include <QString>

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

// What these settings ask of resolveSearch, as the command line's options
// would ask it: the preset, with the parts turned off left out. A number
// whose field cannot count (candidates without the pyramid or restarts,
// instances without restarts) is not asked for, as the dialog disables it.
SearchRequest robustRequest(const RobustSettings &settings);

// Whether more than one instance is asked for: the answers are then listed
// as instances, as with the command line's --instances.
bool asksForInstances(const RobustSettings &settings);

// A refusal in the Search Settings dialog's words, naming its field.
QString settingsWords(const SearchRefusal &refusal);
