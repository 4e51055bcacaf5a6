/*
 * Paints the legend at the origin of a widget of its size; placeOver() works out the corner from
 * the picture's size and then shifts it by the picture's place in the parent.
 */
#include "LegendOverlay.h"

#include "Legend.h"

#include <QPainter>

LegendOverlay::LegendOverlay(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
    resize(LegendSize());
}

void LegendOverlay::placeOver(const QRect &picture)
{
    setGeometry(LegendRect(picture.size()).translated(picture.topLeft()));
    raise();
}

void LegendOverlay::paintEvent(QPaintEvent *)
{
    QPainter canvas(this);
    DrawLegend(canvas, QPoint(0, 0));
}
