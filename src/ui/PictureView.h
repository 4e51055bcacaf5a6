// The large picture view: the searched picture at any zoom with the search's
// outlines over it. The wheel zooms about the cursor, a drag pans, a click
// on an outline reports that placement. Outlines, labels and the legend are
// drawn in view pixels, so they keep their width at every zoom.
#pragma once

#include "PlacementMarks.h"
#include "ViewTransform.h"

#include <QImage>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class PictureView : public QWidget {
public:
    explicit PictureView(QWidget *parent);

    // A new picture is shown whole (fit), as are later resizes until the
    // user zooms or pans.
    void setPicture(const QImage &picture);
    // The outlines, drawn in order (the last on top), of a template of `templateSize`.
    void setMarks(std::vector<PlacementMark> marks, QSize templateSize);
    const std::vector<PlacementMark> &marks() const { return shownMarks; }
    void setLegendVisible(bool visible);

    void fitPicture();
    // One picture pixel to one screen pixel about the view's centre.
    void showActualSize();
    void zoomIn();
    void zoomOut();
    // Centres the emphasised outline (the best, or the answer) and enlarges
    // it to a third of the view, so that its surroundings stay in sight.
    void zoomToEmphasised();
    // Where the picture lies in the view now.
    const ViewTransform &viewTransform() const { return view; }
    bool isFitting() const { return fitting; }

    // The index of the mark whose outline lies under `viewPoint`: the one
    // whose edge is nearest, within a few view pixels, else the topmost one
    // whose inside holds the point; none otherwise.
    std::optional<std::size_t> markAt(QPointF viewPoint) const;

    // Told with the mark a click (not a drag) landed on.
    std::function<void(const PlacementMark &)> onMarkClicked;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void zoomAboutCentre(double factor);
    void drawLabel(QPainter &canvas, const PlacementMark &mark, const QPolygonF &outline) const;
    QPolygonF outlineInView(const PlacementMark &mark) const;

    QImage picture;
    std::vector<PlacementMark> shownMarks;
    QSize templateSize;
    ViewTransform view;
    bool fitting = true;
    bool legendVisible = true;
    // The press of a left button not yet known to be a click or a drag.
    std::optional<QPointF> pressedAt;
    bool dragging = false;
};
