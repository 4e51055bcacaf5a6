#include "ResultDisplay.h"

#include "Footprint.h"
#include "ImgHolder.h"
#include "Legend.h"
#include "PlacementMarks.h"
#include "PixelFont.h"
#include "PlacedGenoType.h"
#include "SimpleGaCore.h"

#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Whether fitness >= numerator / denominator as real numbers. The product is
// exact in long double (53 + 10 significant bits for these denominators), so
// the comparison is exact, unlike one with the Double nearest the decimal.
bool reaches(double fitness, int numerator, int denominator)
{
    // 10000 is 625 * 16: the 16 only moves the exponent and 625 takes 10 bits, hence 53 + 10 = 63.
    // Where long double is no wider than double, the build stops here.
    static_assert(std::numeric_limits<long double>::digits >= 63,
                  "the exact threshold comparison needs a long double of 63 significant bits or more");
    return static_cast<long double>(fitness) * denominator >= numerator;
}

// Expects an outline whose rectangle and centre are already set. All four pose values are
// overwritten before the transform, so one outline can serve many placements in turn.
void placeOutline(TRotatePoints &outline, const ContinuousPlacement &placement)
{
    outline.ShiftX = placement.x;
    outline.ShiftY = placement.y;
    outline.Angle = DegToRad(placement.angleDeg);
    outline.Scale = placement.scale;
    outline.Transform();
}

} // namespace

std::optional<QColor> PenColourFor(double fitness)
{
    // Tested from the highest band down, as a fitness of 0.96 reaches all three. The double
    // nearest 0.95 lies just below 95/100, so it falls through to green.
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

int SavedDrawingScale(const QSize &picture)
{
    constexpr int PixelsPerStep = 1000;
    return std::max(1, std::max(picture.width(), picture.height()) / PixelsPerStep);
}

void DrawSearchResult(QPainter &canvas, const QImage &picture, const TPopulation &population,
                      const TRect &templateRect, const std::optional<ContinuousPlacement> &answer, int penScale)
{
    const QRect surface(0, 0, canvas.device()->width(), canvas.device()->height());
    canvas.drawImage(surface.topLeft(), picture, surface);

    // An outline of its own: the display never touches the evaluator's, so
    // it can draw one search while another evaluates.
    TRotatePoints outline;
    outline.SetRect(templateRect);
    outline.UpdateCenter();
    QPen pen(Qt::black, 1);
    for (const PlacementMark &mark : SearchMarks(population, answer)) {
        pen.setWidth((mark.emphasised ? 2 : 1) * penScale);
        pen.setColor(mark.colour);
        canvas.setPen(pen);
        placeOutline(outline, mark.placement);
        outline.Draw(canvas, false);
    }
    canvas.setPen(QPen(Qt::black, 1));
}

QImage RenderSearchResult(const QImage &picture, const TPopulation &population, const TRect &templateRect,
                          const std::optional<ContinuousPlacement> &answer, int penScale)
{
    QImage result(picture.size(), QImage::Format_RGB32);
    QPainter canvas(&result);
    DrawSearchResult(canvas, picture, population, templateRect, answer, penScale);
    return result;
}

QImage AnnotatedSearchResult(const TEvalFitness &evaluator, const TPopulation &population,
                             const std::optional<ContinuousPlacement> &answer)
{
    const TRect templateRect{0, 0, evaluator.FTemplateWidth, evaluator.FTemplateHeight};
    QImage annotated = RenderSearchResult(evaluator.FGrayPicture, population, templateRect, answer,
                                          SavedDrawingScale(evaluator.FGrayPicture.size()));
    AddLegend(annotated);
    return annotated;
}

void DrawLabelledPlacements(QPainter &canvas, const TRect &templateRect, const std::vector<LabelledPlacement> &placed,
                            int scale)
{
    TRotatePoints outline;
    outline.SetRect(templateRect);
    outline.UpdateCenter();
    canvas.setPen(QPen(EliteColour(), 2 * scale));
    for (const LabelledPlacement &item : placed) {
        placeOutline(outline, item.placement);
        outline.Draw(canvas, false);
    }
    const int padding = 2 * scale;
    // Clear of the 2-pixel pen.
    const int gap = 3 * scale;
    const int surfaceWidth = canvas.device()->width();
    const int surfaceHeight = canvas.device()->height();
    for (const LabelledPlacement &item : placed) {
        double top = std::numeric_limits<double>::max();
        double bottom = std::numeric_limits<double>::lowest();
        double left = std::numeric_limits<double>::max();
        for (const FootprintPoint &corner : FootprintOf(item.placement, templateRect.Right - templateRect.Left,
                                                                    templateRect.Bottom - templateRect.Top)) {
            top = std::min(top, corner.y);
            bottom = std::max(bottom, corner.y);
            left = std::min(left, corner.x);
        }
        const QSize text = PixelTextSize(item.label, scale);
        const QSize box(text.width() + 2 * padding, text.height() + 2 * padding);
        const int above = static_cast<int>(std::floor(top)) - gap - box.height();
        const int y = above >= 0 || bottom + gap + box.height() > surfaceHeight ? above
                                                                                : static_cast<int>(std::ceil(bottom)) + gap;
        // Moved left as far as the right edge asks, but never past the left edge.
        const int x = std::max(0, std::min(static_cast<int>(std::floor(left)), surfaceWidth - box.width()));
        const QPoint corner(x, y);
        canvas.fillRect(QRect(corner, box), Qt::black);
        DrawPixelText(canvas, corner + QPoint(padding, padding), item.label, Qt::white, scale);
    }
    canvas.setPen(QPen(Qt::black, 1));
}

QImage AnnotatedSearchResult(const TEvalFitness &evaluator, const std::vector<LabelledPlacement> &placed)
{
    const TRect templateRect{0, 0, evaluator.FTemplateWidth, evaluator.FTemplateHeight};
    QImage annotated(evaluator.FGrayPicture.size(), QImage::Format_RGB32);
    {
        QPainter canvas(&annotated);
        canvas.drawImage(QPoint(0, 0), evaluator.FGrayPicture);
        DrawLabelledPlacements(canvas, templateRect, placed, SavedDrawingScale(annotated.size()));
    }
    AddLegend(annotated);
    return annotated;
}
