// How many populations a robust run may spend: the picture's base, fitted
// once to the poses searched and the instances asked for.
#pragma once

#include "SearchSpace.h"

struct RestartBudget {
    // The picture's: one restart for about 5,000 pixels, 8 to 200.
    int base = 0;
    // What a run may spend (SearchConfiguration::restarts); a run that is
    // sure of its answer sooner ends sooner.
    int total = 0;
};

// The robust preset's budget on a picture of this size. Several instances
// double the base, as the restarts' optima are where the other copies are
// found; wider poses than the standard ones hold more wrong hills per true
// one, so up to four times as many populations look (the range's 30-degree
// turns times its scale octaves); one instance gets at least half as many
// again, which only a run still unsure of its answer spends. At most MaxRestarts.
RestartBudget PresetRestartBudget(int pictureWidth, int pictureHeight, const PoseRange &poses, int instances);

// The picture's base restarts alone.
int BaseRestarts(int pictureWidth, int pictureHeight);
// `restarts` doubled for several instances, at most MaxRestarts: any search's.
int RestartsForInstances(int restarts, int instances);
// `restarts` (after RestartsForInstances) fitted to the poses and instances as the preset's are.
int FittedPresetRestarts(int restarts, const PoseRange &poses, int instances);
