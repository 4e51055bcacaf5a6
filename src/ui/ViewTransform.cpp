/*
 * Keeps a picture's zoom and offset in step, so that each change of scale also places the origin
 * to match.
 */
#include "ViewTransform.h"

#include <algorithm>

QTransform ViewTransform::transform() const
{
    return QTransform(scale, 0.0, 0.0, scale, origin.x(), origin.y());
}

void ViewTransform::zoomTo(QPointF viewPoint, double zoom)
{
    // Read with the old scale and origin, before either changes; afterwards it would be a
    // different picture point.
    const QPointF anchored = toPicture(viewPoint);
    scale = std::clamp(zoom, MinZoom, MaxZoom);
    origin = viewPoint - anchored * scale;
}

void ViewTransform::fit(QSizeF picture, QSizeF view)
{
    if (picture.isEmpty() || view.isEmpty())
        return;
    scale = std::clamp(std::min(view.width() / picture.width(), view.height() / picture.height()), MinZoom, MaxZoom);
    origin = QPointF((view.width() - picture.width() * scale) / 2.0, (view.height() - picture.height() * scale) / 2.0);
}

