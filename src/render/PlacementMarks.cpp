/*
 * Turns the state of a search into a list of outlines to draw, and a placement into the corners of
 * its outline. A finished answer replaces the population altogether; otherwise the individuals
 * come first and the elite last. The order of the list is the order of drawing, so later marks lie
 * on top.
 */
#include "PlacementMarks.h"

#include "Affine.h"
#include "PlacedGenoType.h"
#include "ResultDisplay.h"
#include "SimpleGaCore.h"

namespace {

QString fitnessLabel(const char *name, double fitness, int decimals)
{
    return QStringLiteral("%1 %2").arg(QLatin1String(name), QString::number(fitness, 'f', decimals));
}

} // namespace

std::vector<PlacementMark> SearchMarks(const TPopulation &population, const std::optional<ContinuousPlacement> &answer,
                                       double answerFitness)
{
    std::vector<PlacementMark> marks;
    if (answer) {
        marks.push_back({*answer, answerFitness, EliteColour(), true, QStringLiteral("Answer"),
                         fitnessLabel("answer", answerFitness, 5)});
        return marks;
    }
    // As held: the 8-bit genome's angle in [345, 360) turns the outline to
    // the very pixels the window has always drawn.
    const auto placementOf = [](const TGenoType &individual) {
        // The cast is unchecked: the populations given here must hold PlacedGenoType individuals.
        return static_cast<const PlacedGenoType &>(individual).heldPlacement();
    };
    const TGenoType &elite = population.Elite();
    if (ShowsIndividuals(elite.Fitness())) {
        for (int index = 0; index < population.Count(); ++index) {
            const TGenoType &individual = population.Items(index);
            // An individual below 0.75 has no colour and so gets no mark.
            if (const std::optional<QColor> colour = PenColourFor(individual.Fitness()))
                marks.push_back({placementOf(individual), individual.Fitness(), *colour, false, QString(), QString()});
        }
    }
    // Added whatever its fitness, so without an answer the list holds at least this mark.
    marks.push_back({placementOf(elite), elite.Fitness(), EliteColour(), true, QStringLiteral("Best"),
                     fitnessLabel("best", elite.Fitness(), 4)});
    return marks;
}

QPolygonF MarkOutline(const ContinuousPlacement &placement, QSize templateSize)
{
    // The same turn, scale and shift as the drawn outline, without its
    // rounding to whole pixels.
    TRotatePoints outline;
    outline.SetRect(TRect{0, 0, templateSize.width(), templateSize.height()});
    outline.UpdateCenter();
    outline.ShiftX = placement.x;
    outline.ShiftY = placement.y;
    outline.Angle = DegToRad(placement.angleDeg);
    outline.Scale = placement.scale;
    // Works from the rectangle, centre and pose set above, so it has to come after them.
    outline.Transform();
    QPolygonF corners;
    for (const TPointEx &corner : outline.DstPoints)
        corners << QPointF(corner.X, corner.Y);
    return corners;
}

double SignedAngleDeg(double heldAngleDeg)
{
    // 350 becomes -10, while 10 stays 10.
    return heldAngleDeg > 180.0 ? heldAngleDeg - 360.0 : heldAngleDeg;
}
