#include "RobustSettings.h"

SearchConfiguration robustConfiguration(const RobustSettings &settings, QSize picture)
{
    SearchConfiguration configuration = RobustSearch(picture.width(), picture.height());
    configuration.correlation = settings.parts;
    if (!settings.parts.pyramid)
        configuration.correlation.candidates = 1;
    if (settings.restarts)
        configuration.restarts = *settings.restarts;
    configuration.run.stallGenerations = settings.stallGenerations;
    askForInstances(configuration, settings.instances);
    return configuration;
}
