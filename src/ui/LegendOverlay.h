// The legend as a small widget of its own, laid over a corner of the
// picture: the picture's pixels stay exactly what the form draws, and mouse
// events pass through to what lies beneath.
#pragma once

#include <QWidget>

class LegendOverlay : public QWidget {
public:
    explicit LegendOverlay(QWidget *parent);

    // Moves over the top-right corner of `picture`, given in the parent's
    // coordinates, and comes to the top.
    void placeOver(const QRect &picture);

protected:
    void paintEvent(QPaintEvent *event) override;
};
