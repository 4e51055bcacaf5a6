#include "RobustSettings.h"

SearchConfiguration robustConfiguration(const RobustSettings &settings, QSize picture)
{
    SearchConfiguration configuration = RobustSearch(picture.width(), picture.height());
    configuration.correlation = settings.parts;
    if (settings.restarts)
        configuration.restarts = *settings.restarts;
    configuration.run.stallGenerations = settings.stallGenerations;
    configuration.poses = settings.poses;
    // Each population gives one candidate: more candidates or instances than
    // one need restarts.
    const bool restarts = configuration.restartsAfterStalls();
    if (!settings.parts.pyramid || !restarts)
        configuration.correlation.candidates = 1;
    askForInstances(configuration, restarts ? settings.instances : 1);
    if (!settings.restarts)
        fitPresetRestarts(configuration);
    return configuration;
}
