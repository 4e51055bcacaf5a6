// The drawing of a search's state over the gray picture, shared by the
// window's drawing surface and the command-line runner's annotated picture.
#pragma once

#include "Affine.h"
#include "SearchSpace.h"

#include <QColor>
#include <QImage>

#include <optional>
#include <string>
#include <vector>

class QPainter;
class TEvalFitness;
class TPopulation;

// Pen colours by fitness; the thresholds are the exact decimals 0.95, 0.85 and
// 0.75, not their nearest Doubles. No colour below 0.75.
std::optional<QColor> PenColourFor(double fitness);
// Whether the individuals are drawn besides the elite: only while the
// elite's fitness is below the exact decimal 0.9999.
bool ShowsIndividuals(double eliteFitness);
// The elite's pen colour, blue.
QColor EliteColour();

// How many pixels a saved picture gives each pixel of its outlines' pens, of
// its labels and of its legend: 1 up to 1,999 pixels on the longest side,
// one more for each further 1,000, so that the picture viewed whole on a
// screen shows them as wide as on a small picture.
int SavedDrawingScale(const QSize &picture);

// Copies `picture` to the painter's device at (0, 0), then draws the outlines
// of the individuals of `population` that reach 0.75 in their colour (while
// the elite is below 0.9999), then the elite in blue with a 2-pixel pen.
// With `answer`, a search's finished answer that the population need not
// hold, only that is drawn, in blue: the last population is not what the
// search found. templateRect is the template's rectangle, turned about its
// centre. Every pen is `penScale` times as wide. Leaves the pen 1 pixel wide and black.
void DrawSearchResult(QPainter &canvas, const QImage &picture, const TPopulation &population,
                      const TRect &templateRect, const std::optional<ContinuousPlacement> &answer = std::nullopt,
                      int penScale = 1);

// The gray picture with the search drawn over it, as a colour image.
QImage RenderSearchResult(const QImage &picture, const TPopulation &population, const TRect &templateRect,
                          const std::optional<ContinuousPlacement> &answer = std::nullopt, int penScale = 1);

// The picture a search is saved as, by the window and the command line
// alike: RenderSearchResult on the evaluator's gray picture, with the legend,
// both at SavedDrawingScale.
QImage AnnotatedSearchResult(const TEvalFitness &evaluator, const TPopulation &population,
                             const std::optional<ContinuousPlacement> &answer);

// A placement drawn with a few words beside it ("present 0.97").
struct LabelledPlacement {
    ContinuousPlacement placement;
    std::string label;
};

// Outlines each placement in blue with a 2-pixel pen and writes its label in
// white on black just above its footprint (below it where there is no room
// above), never over an outline's own pixels, and moved left where the
// right edge would cut it; every length `scale` times. Leaves the pen 1 pixel
// wide and black.
void DrawLabelledPlacements(QPainter &canvas, const TRect &templateRect, const std::vector<LabelledPlacement> &placed,
                            int scale = 1);

// The picture a search with finished answers is saved as: the evaluator's
// gray picture with `placed` alone, labelled (no population), and the
// legend, at SavedDrawingScale.
QImage AnnotatedSearchResult(const TEvalFitness &evaluator, const std::vector<LabelledPlacement> &placed);
