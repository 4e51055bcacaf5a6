/*
 * Paints a picture through a view transform, then draws the marks' outlines, their labels and the
 * legend over it in view pixels. Zooming and panning change that one transform, and both painting
 * and hit testing map the outlines through it, so a click is judged against what is on screen. The
 * fitting flag decides whether a resize fits the picture again: fitPicture sets it, zooming and
 * panning clear it. A left press stays pending until movement makes it a drag or its release makes
 * it a click.
 */
#include "PictureView.h"

#include "Legend.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// In view pixels, whatever the zoom.
constexpr double OutlineWidth = 1.5;
constexpr double EmphasisedWidth = 3.0;
constexpr double HitDistance = 5.0;
constexpr int LegendMagnification = 2;
constexpr int LegendMargin = 8;
constexpr int LabelPadding = 3;
// One wheel notch, or one Zoom In.
constexpr double ZoomStep = 1.25;
const QColor Backdrop(64, 64, 64);

double distanceToSegment(QPointF p, QPointF a, QPointF b)
{
    const QPointF ab = b - a;
    const double length2 = QPointF::dotProduct(ab, ab);
    // The place of the nearest point along the segment, held between its ends; a segment of no
    // length takes its start and avoids a division by zero. For a (0, 0), b (10, 0) and p (13, 4),
    // 130 / 100 is held to 1, so the distance is hypot(3, 4) = 5.
    const double t = length2 > 0.0 ? std::clamp(QPointF::dotProduct(p - a, ab) / length2, 0.0, 1.0) : 0.0;
    const QPointF nearest = a + t * ab;
    return std::hypot(p.x() - nearest.x(), p.y() - nearest.y());
}

double distanceToOutline(QPointF p, const QPolygonF &outline)
{
    // An outline without points keeps this value, which no hit distance reaches. The modulo below
    // joins the last point to the first.
    double nearest = std::numeric_limits<double>::infinity();
    for (qsizetype i = 0; i < outline.size(); ++i)
        nearest = std::min(nearest, distanceToSegment(p, outline[i], outline[(i + 1) % outline.size()]));
    return nearest;
}

} // namespace

PictureView::PictureView(QWidget *parent)
    : QWidget(parent)
{
    // Qt need not clear the background first, because paintEvent fills the whole widget; that fill
    // must stay.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Move events then come only while a button is held.
    setMouseTracking(false);
    setCursor(Qt::OpenHandCursor);
    // Clicks land here; the keys stay with the window's shortcuts.
    setFocusPolicy(Qt::NoFocus);
}

QSize PictureView::sizeHint() const
{
    return {720, 540};
}

void PictureView::setPicture(const QImage &newPicture)
{
    // Converted once: painting converts a gray picture on every frame otherwise.
    picture = newPicture.convertToFormat(QImage::Format_RGB32);
    fitPicture();
}

void PictureView::setMarks(std::vector<PlacementMark> marks, QSize newTemplateSize)
{
    shownMarks = std::move(marks);
    templateSize = newTemplateSize;
    update();
}

void PictureView::setLegendVisible(bool visible)
{
    legendVisible = visible;
    update();
}

void PictureView::fitPicture()
{
    fitting = true;
    view.fit(picture.size(), size());
    update();
}

void PictureView::showActualSize()
{
    fitting = false;
    view.zoomTo(QRectF(rect()).center(), 1.0);
    update();
}

void PictureView::zoomIn()
{
    zoomAboutCentre(ZoomStep);
}

void PictureView::zoomOut()
{
    zoomAboutCentre(1.0 / ZoomStep);
}

void PictureView::zoomToEmphasised()
{
    // Searched from the back, so that of several emphasised marks the one drawn last is taken.
    const auto emphasised = std::find_if(shownMarks.rbegin(), shownMarks.rend(),
                                         [](const PlacementMark &mark) { return mark.emphasised; });
    if (emphasised == shownMarks.rend() || width() <= 0 || height() <= 0)
        return;
    const QRectF around = MarkOutline(emphasised->placement, templateSize).boundingRect();
    const double side = std::max(around.width(), around.height());
    // Guards the division below; written this way round, the test also turns away NaN.
    if (!(side > 0.0))
        return;
    fitting = false;
    const QPointF centre = QRectF(rect()).center();
    // In a 600 by 450 view, a side of 50 picture pixels gives 450 / 150 = 3, and the outline then
    // takes 150 of the 450 view pixels.
    view.zoomTo(centre, std::min(width(), height()) / (3.0 * side));
    // Must follow the zoom, because toView has to tell where the outline's centre lies at the new
    // scale.
    view.panBy(centre - view.toView(around.center()));
    update();
}

void PictureView::zoomAboutCentre(double factor)
{
    fitting = false;
    view.zoomAbout(QRectF(rect()).center(), factor);
    update();
}

QPolygonF PictureView::outlineInView(const PlacementMark &mark) const
{
    return view.transform().map(MarkOutline(mark.placement, templateSize));
}

std::optional<std::size_t> PictureView::markAt(QPointF viewPoint) const
{
    std::optional<std::size_t> onEdge;
    double edgeDistance = HitDistance;
    std::optional<std::size_t> inside;
    // From the top down, so that among equals the one drawn last wins.
    for (std::size_t i = shownMarks.size(); i-- > 0;) {
        const QPolygonF outline = outlineInView(shownMarks[i]);
        const double distance = distanceToOutline(viewPoint, outline);
        // A lower mark replaces a higher one only if its edge is strictly nearer: 3 and 3 keep the
        // upper, 3 and 2 take the lower. The second half lets the first edge at exactly
        // HitDistance count.
        if (distance < edgeDistance || (distance <= HitDistance && !onEdge)) {
            onEdge = i;
            edgeDistance = distance;
        }
        if (!inside && outline.containsPoint(viewPoint, Qt::OddEvenFill))
            inside = i;
    }
    // An edge within reach wins even over the inside of a mark drawn above it.
    return onEdge ? onEdge : inside;
}

void PictureView::paintEvent(QPaintEvent *)
{
    QPainter canvas(this);
    canvas.fillRect(rect(), Backdrop);
    // Keeps the picture's transform away from the outlines, which outlineInView has already mapped
    // to view pixels.
    canvas.save();
    canvas.setTransform(view.transform());
    // Shrunk pictures are smoothed; enlarged ones show their pixels as squares.
    canvas.setRenderHint(QPainter::SmoothPixmapTransform, view.zoom() < 1.0);
    canvas.drawImage(QPointF(0.0, 0.0), picture);
    canvas.restore();

    canvas.setRenderHint(QPainter::Antialiasing, true);
    canvas.setBrush(Qt::NoBrush);
    // Kept for the label pass below, at the same indices as shownMarks.
    std::vector<QPolygonF> outlines;
    outlines.reserve(shownMarks.size());
    for (const PlacementMark &mark : shownMarks) {
        outlines.push_back(outlineInView(mark));
        QPen pen(mark.colour, mark.emphasised ? EmphasisedWidth : OutlineWidth);
        pen.setJoinStyle(Qt::MiterJoin);
        canvas.setPen(pen);
        canvas.drawPolygon(outlines.back());
    }
    // Labels above every outline, so that none hides one.
    for (std::size_t i = 0; i < shownMarks.size(); ++i) {
        if (!shownMarks[i].label.isEmpty())
            drawLabel(canvas, shownMarks[i], outlines[i]);
    }

    if (legendVisible) {
        canvas.setRenderHint(QPainter::Antialiasing, false);
        const QSize legend = LegendSize() * LegendMagnification;
        // Moved before scaling, or the offset would be magnified too. With a view 720 wide and a
        // magnified legend 200 wide, its left edge lies at 720 - 8 - 200 = 512.
        canvas.translate(width() - LegendMargin - legend.width(), LegendMargin);
        canvas.scale(LegendMagnification, LegendMagnification);
        DrawLegend(canvas, QPoint(0, 0));
    }
}

void PictureView::drawLabel(QPainter &canvas, const PlacementMark &mark, const QPolygonF &outline) const
{
    const QRectF around = outline.boundingRect();
    const QFontMetrics metrics(font());
    QRectF box(0, 0, metrics.horizontalAdvance(mark.label) + 2 * LabelPadding, metrics.height() + 2 * LabelPadding);
    // Above the outline, or below it where the view's top edge is in the way.
    box.moveBottomLeft(QPointF(around.left(), around.top() - EmphasisedWidth));
    if (box.top() < 0.0)
        box.moveTopLeft(QPointF(around.left(), around.bottom() + EmphasisedWidth));
    // Moved left as far as the view's right edge asks, but never past its left edge.
    box.moveLeft(std::max(0.0, std::min(box.left(), width() - box.width())));
    canvas.setPen(QPen(mark.colour, 1.0));
    canvas.setBrush(Qt::white);
    canvas.drawRect(box);
    canvas.setPen(Qt::black);
    canvas.drawText(box, Qt::AlignCenter, mark.label);
    canvas.setBrush(Qt::NoBrush);
}

void PictureView::resizeEvent(QResizeEvent *)
{
    // Asks for no update() here, since Qt repaints a widget after a resize.
    if (fitting)
        view.fit(picture.size(), size());
}

void PictureView::wheelEvent(QWheelEvent *event)
{
    // Qt gives 120 for one notch, and finer wheels send parts of it. A delta of 60 zooms by 1.25
    // to the power 0.5, about 1.118, so two of them equal one full notch; negative deltas shrink.
    const double notches = event->angleDelta().y() / 120.0;
    if (notches == 0.0)
        return;
    fitting = false;
    view.zoomAbout(event->position(), std::pow(ZoomStep, notches));
    update();
    event->accept();
}

void PictureView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    pressedAt = event->position();
    dragging = false;
}

void PictureView::mouseMoveEvent(QMouseEvent *event)
{
    if (!pressedAt)
        return;
    const QPointF moved = event->position() - *pressedAt;
    // Small movements leave pressedAt alone, so the first pan covers the whole way since the press
    // and the picture catches up with the cursor.
    if (!dragging && moved.manhattanLength() < QApplication::startDragDistance())
        return;
    if (!dragging)
        setCursor(Qt::ClosedHandCursor);
    dragging = true;
    fitting = false;
    view.panBy(moved);
    // Moved along with the cursor, so that the next event pans only by what was added since.
    pressedAt = event->position();
    update();
}

void PictureView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !pressedAt)
        return;
    const bool wasClick = !dragging;
    // Copied before the reset: a click counts where the button went down, not where it came up.
    // The drag state is cleared before the callback runs.
    const QPointF at = *pressedAt;
    pressedAt.reset();
    dragging = false;
    setCursor(Qt::OpenHandCursor);
    if (!wasClick)
        return;
    // The callback gets a reference into shownMarks, which holds only until setMarks replaces the
    // list.
    if (const std::optional<std::size_t> hit = markAt(at); hit && onMarkClicked)
        onMarkClicked(shownMarks[*hit]);
}
