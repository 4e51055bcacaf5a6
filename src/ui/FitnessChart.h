// The fitness chart: the best and the mean fitness of every generation since
// the population was made, as two lines drawn with QPainter.
#pragma once

#include "FitnessHistory.h"

#include <QColor>
#include <QRect>
#include <QWidget>

class QPainter;

inline const QColor ChartBestColour(0, 0, 255);
inline const QColor ChartMeanColour(128, 128, 128);

// The two lines within `area`: generations from left to right, fitness from
// the bottom (the lowest mean, rounded down to a tenth) to 1 at the top. At
// most one point per pixel column, so a long run costs no more to draw than
// a short one.
void DrawFitnessChart(QPainter &canvas, const QRect &area, const std::vector<GenerationRecord> &records);

class FitnessChart : public QWidget {
public:
    // Shows `history`, which must outlive the chart; update() after it changes.
    FitnessChart(const FitnessHistory &history, QWidget *parent);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    const FitnessHistory &history;
};
