// The few kinds of control the main window is built from, on top of Qt
// Widgets: a picture that keeps its image, a drawing surface that hands its
// paint event to a handler, a label that sizes itself to its text, and a
// single-line edit field with a working value, a fallback and an exit event.
#pragma once

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

#include <functional>

class QPainter;

// Shows its image at its top-left corner and keeps it; the control takes the
// image's size whenever the image is set.
class PictureControl : public QWidget {
public:
    explicit PictureControl(QWidget *parent);

    const QImage &picture() const { return image; }
    void setPicture(const QImage &picture);
    // Keeps `picture` but takes the size `box`: a larger picture is shown
    // shrunk to fit, keeping its proportions; a smaller one at the top left.
    void setPictureInBox(const QImage &picture, QSize box);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage image;
    bool fitted = false;
};

// Where a picture is shown in a box: at its own size from the top left when
// it fits, else shrunk to fit with its proportions kept.
QRect fittedRect(QSize picture, QSize box);

// No content of its own: every paint, whether the window's or an immediate
// repaint(), calls onPaint with a painter on the whole surface. Nothing is
// drawn when onPaint is empty.
class DrawingSurface : public QWidget {
public:
    explicit DrawingSurface(QWidget *parent);

    // Declares that onPaint covers every pixel, so nothing is erased first.
    void setOpaque(bool opaque);

    std::function<void(QPainter &canvas)> onPaint;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// Takes the size of its text each time the text is set through setCaption.
class TextLabel : public QLabel {
public:
    TextLabel(const QString &text, QWidget *parent);

    void setCaption(const QString &text);

    // Free for the window's use; 0 at creation.
    int Tag = 0;
};

// A single-line edit field whose text turns into a working value only when
// the focus leaves it for another control of the same window.
class EditField : public QLineEdit {
public:
    // Tag and HelpContext both start at `value`.
    EditField(const QString &text, int value, QWidget *parent);

    // The working value the program uses.
    int Tag = 0;
    // The fallback for text that gives no acceptable value; only read.
    int HelpContext = 0;

    // Called with this field after the focus has left it for another control
    // of the window, by Tab, mouse or program. Switching to another window,
    // or a popup such as the context menu, does not count: the focus comes
    // back without the field having been left.
    std::function<void(EditField *sender)> onExit;

protected:
    void focusOutEvent(QFocusEvent *event) override;
};
