/*
 * Writes a placement as text: half the template's size is added to x and y, so x 96 with a
 * template 40 wide reads 116.0.
 */
#include "PlacementText.h"

#include "PlacementMarks.h"

QString placementText(const ContinuousPlacement &placement, QSize templateSize)
{
    const double angle = SignedAngleDeg(placement.angleDeg);
    return QStringLiteral("centre (%1, %2), scale %3, angle %4\u00b0")
        .arg(templateSize.width() / 2.0 + placement.x, 0, 'f', 1)
        .arg(templateSize.height() / 2.0 + placement.y, 0, 'f', 1)
        .arg(placement.scale, 0, 'f', 3)
        .arg(angle >= 0.0 ? QStringLiteral("+%1").arg(angle, 0, 'f', 1) : QString::number(angle, 'f', 1));
}
