// A placement as the user thinks of it, for the status bar and the reports
// of a click: where the template's centre lands, how much larger it is, and
// the turn in degrees, signed.
#pragma once

#include "SearchSpace.h"

#include <QSize>
#include <QString>

// "centre (116.0, 36.0), scale 1.500, angle -9.5°" for a template of
// `templateSize`; a held angle in [345, 360) is shown as its negative turn.
QString placementText(const ContinuousPlacement &placement, QSize templateSize);
