/*
 * Small widgets that each add one behaviour to a Qt class. Their setters store the new content and
 * adapt the size, and painting then works from the stored state alone. The handlers onPaint and
 * onExit are function members that may be empty, so they are tested before they are called.
 */
#include "FormControls.h"

#include <QFocusEvent>
#include <QPainter>

PictureControl::PictureControl(QWidget *parent)
    : QWidget(parent)
{
}

void PictureControl::setPicture(const QImage &picture)
{
    image = picture;
    fitted = false;
    resize(image.size());
    update();
}

void PictureControl::setPictureInBox(const QImage &picture, QSize box)
{
    image = picture;
    fitted = true;
    resize(box);
    update();
}

void PictureControl::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (!fitted) {
        painter.drawImage(0, 0, image);
        return;
    }
    // The box can be larger than the shown picture, so what lies around it is cleared to the
    // window's colour.
    painter.fillRect(rect(), palette().window());
    painter.drawImage(fittedRect(image.size(), size()), image);
}

QRect fittedRect(QSize picture, QSize box)
{
    if (picture.width() <= box.width() && picture.height() <= box.height())
        return {QPoint(0, 0), picture};
    // A picture of 400 by 200 in a box of 100 by 100 becomes 100 by 50.
    return {QPoint(0, 0), picture.scaled(box, Qt::KeepAspectRatio)};
}

DrawingSurface::DrawingSurface(QWidget *parent)
    : QWidget(parent)
{
}

void DrawingSurface::setOpaque(bool opaque)
{
    setAttribute(Qt::WA_OpaquePaintEvent, opaque);
}

void DrawingSurface::paintEvent(QPaintEvent *)
{
    if (!onPaint)
        return;
    QPainter canvas(this);
    onPaint(canvas);
}

TextLabel::TextLabel(const QString &text, QWidget *parent)
    : QLabel(parent)
{
    // Keeps a caption that contains markup characters from being read as rich text.
    setTextFormat(Qt::PlainText);
    setCaption(text);
}

void TextLabel::setCaption(const QString &text)
{
    setText(text);
    adjustSize();
}

EditField::EditField(const QString &text, int value, QWidget *parent)
    : QLineEdit(text, parent)
    , Tag(value)
    , HelpContext(value)
{
}

void EditField::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    switch (event->reason()) {
    case Qt::ActiveWindowFocusReason:
    case Qt::PopupFocusReason:
    case Qt::MenuBarFocusReason:
        return;
    default:
        if (onExit)
            onExit(this);
    }
}
