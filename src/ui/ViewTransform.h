// How a picture lies in a view: a zoom and the view point of the picture's
// origin. Picture point p shows at p * zoom + offset; the inverse maps a
// view point back. Kept apart from the widget so that the geometry is plain.
#pragma once

#include <QPointF>
#include <QSizeF>
#include <QTransform>

class ViewTransform {
public:
    static constexpr double MinZoom = 1.0 / 64.0;
    static constexpr double MaxZoom = 64.0;

    double zoom() const { return scale; }
    QPointF offset() const { return origin; }
    QPointF toView(QPointF picturePoint) const { return picturePoint * scale + origin; }
    QPointF toPicture(QPointF viewPoint) const { return (viewPoint - origin) / scale; }
    // Picture coordinates to view coordinates, for a painter.
    QTransform transform() const;

    // Sets the zoom (within MinZoom..MaxZoom), keeping the picture point
    // under `viewPoint` where it is; zoomTo(p, 1) is the actual size there.
    void zoomTo(QPointF viewPoint, double zoom);
    // Multiplies the zoom by `factor`, as zoomTo.
    void zoomAbout(QPointF viewPoint, double factor) { zoomTo(viewPoint, scale * factor); }
    void panBy(QPointF viewDelta) { origin += viewDelta; }
    // The whole picture, as large as the view allows, centred.
    void fit(QSizeF picture, QSizeF view);

private:
    double scale = 1.0;
    QPointF origin;
};
