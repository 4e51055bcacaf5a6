// The outlines a view of a search draws, as values: where each lies, its
// colour and fitness, and an optional label. The window's large view draws
// them at any zoom and reports the one under a click; later kinds of answer
// (several instances) are more marks with labels of their own.
#pragma once

#include "SearchSpace.h"

#include <QColor>
#include <QPolygonF>
#include <QSize>
#include <QString>

#include <optional>
#include <vector>

class TPopulation;

struct PlacementMark {
    // As the genotype holds it: an 8-bit genome's angle lies in [345, 360).
    ContinuousPlacement placement;
    double fitness = 0.0;
    QColor colour;
    // The answer or the elite: drawn with the wider pen, above the rest.
    bool emphasised = false;
    // What a report of the mark calls it ("Answer"); empty for a plain placement.
    QString name;
    // Shown beside the outline; empty for none.
    QString label;
};

// What DrawSearchResult draws, in its order: the individuals that reach 0.75
// (while the elite is below 0.9999), then the elite in blue, named "Best"
// and labelled with its fitness. With `answer`, the answer alone, named
// "Answer" and labelled with `answerFitness`.
std::vector<PlacementMark> SearchMarks(const TPopulation &population,
                                       const std::optional<ContinuousPlacement> &answer = std::nullopt,
                                       double answerFitness = 0.0);

// The placed template's four corners in picture coordinates, where pixel
// (i, j) covers [i, i + 1) x [j, j + 1).
QPolygonF MarkOutline(const ContinuousPlacement &placement, QSize templateSize);

// The angle of a held placement signed, -15 to 15 degrees.
double SignedAngleDeg(double heldAngleDeg);
