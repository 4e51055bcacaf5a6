#include "ResultDisplay.h"

#include "FinePlacementGenome.h"
#include "PlacementGenome.h"
#include "SimpleGaCore.h"

#include <QPainter>
#include <QPen>

#include <limits>

namespace {

// Whether fitness >= numerator / denominator as real numbers. The product is
// exact in long double (53 + 10 significant bits for these denominators), so
// the comparison is exact, unlike one with the Double nearest the decimal.
bool reaches(double fitness, int numerator, int denominator)
{
    static_assert(std::numeric_limits<long double>::digits >= 63,
                  "the exact threshold comparison needs a long double of 63 significant bits or more");
    return static_cast<long double>(fitness) * denominator >= numerator;
}

void placeOutline(TRotatePoints &outline, const ContinuousPlacement &placement)
{
    outline.ShiftX = placement.x;
    outline.ShiftY = placement.y;
    outline.Angle = DegToRad(placement.angleDeg);
    outline.Scale = placement.scale;
    outline.Transform();
}

void placeOutline(TRotatePoints &outline, const TGenoType &individual)
{
    // The 8-bit genome's fields as they stand (its angle in [345, 360) turns
    // the outline to the very pixels the window has always drawn).
    if (const auto *match = dynamic_cast<const TGenoTypeMatch *>(&individual)) {
        outline.ShiftX = match->FPosX;
        outline.ShiftY = match->FPosY;
        outline.Angle = DegToRad(match->FAngle);
        outline.Scale = match->FScale;
        outline.Transform();
        return;
    }
    placeOutline(outline, PlacementOf(individual));
}

} // namespace

std::optional<QColor> PenColourFor(double fitness)
{
    if (reaches(fitness, 95, 100))
        return QColor(255, 0, 0);
    if (reaches(fitness, 85, 100))
        return QColor(0, 128, 0);
    if (reaches(fitness, 75, 100))
        return QColor(255, 255, 0);
    return std::nullopt;
}

QColor EliteColour()
{
    return QColor(0, 0, 255);
}

bool ShowsIndividuals(double eliteFitness)
{
    return !reaches(eliteFitness, 9999, 10000);
}

void DrawSearchResult(QPainter &canvas, const QImage &picture, const TPopulation &population,
                      const TRect &templateRect, const std::optional<ContinuousPlacement> &best)
{
    const QRect surface(0, 0, canvas.device()->width(), canvas.device()->height());
    canvas.drawImage(surface.topLeft(), picture, surface);

    // An outline of its own: the display never touches the evaluator's, so
    // it can draw one search while another evaluates.
    TRotatePoints outline;
    outline.SetRect(templateRect);
    outline.UpdateCenter();
    QPen pen(Qt::black, 1);
    const TGenoType &elite = population.Elite();
    if (ShowsIndividuals(elite.Fitness())) {
        for (int index = 0; index < population.Count(); ++index) {
            const TGenoType &individual = population.Items(index);
            const std::optional<QColor> colour = PenColourFor(individual.Fitness());
            if (!colour)
                continue;
            pen.setColor(*colour);
            canvas.setPen(pen);
            placeOutline(outline, individual);
            outline.Draw(canvas, false);
        }
    }
    pen.setWidth(2);
    pen.setColor(EliteColour());
    canvas.setPen(pen);
    if (best)
        placeOutline(outline, *best);
    else
        placeOutline(outline, elite);
    outline.Draw(canvas, false);

    canvas.setPen(QPen(Qt::black, 1));
}

QImage RenderSearchResult(const QImage &picture, const TPopulation &population, const TRect &templateRect,
                          const std::optional<ContinuousPlacement> &best)
{
    QImage result(picture.size(), QImage::Format_RGB32);
    QPainter canvas(&result);
    DrawSearchResult(canvas, picture, population, templateRect, best);
    return result;
}
