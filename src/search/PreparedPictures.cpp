#include "PreparedPictures.h"

#include "CorrelationStrategy.h"

namespace {

// The components the pyramid is built from; the others only steer the search on it.
bool sameLevels(const CorrelationComponents &a, const CorrelationComponents &b)
{
    return a.mask == b.mask && a.pyramid == b.pyramid && a.cornerOcclusion == b.cornerOcclusion
        && a.colour == b.colour;
}

// The smallest scale chooses the shrunk templates every level keeps.
bool sameTemplateShrinks(double smallestScale, double otherSmallestScale)
{
    return TemplateShrinkForScale(smallestScale) == TemplateShrinkForScale(otherSmallestScale);
}

} // namespace

PreparedPictures::PreparedPictures(const QImage &picture, const QImage &templ,
                                   const SearchConfiguration &configuration)
    : colourPicture(picture)
    , colourTemplate(templ)
    , holdColour(picturesHoldColour(picture, templ))
    , measure(configuration.measure)
    , pyramidComponents(colourSettled(configuration, holdColour).correlation)
    , pyramidSmallestScale(configuration.poses.scaleMin)
{
    prepared.SetPicture(picture);
    prepared.ClearTemplates();
    prepared.AddTemplate(templ);
    prepared.PrepareTemplates();
    // The conversions' work image is the evaluator's and is never read again.
    prepared.FWorkBitmap = QImage();
    // Packed now, or each engine would pack a picture of its own at its
    // first evaluation; the correlation never evaluates there.
    if (configuration.measure == FitnessMeasure::AbsoluteDifference && !prepared.kernel_.scalarForced())
        prepared.kernel_.preparePicture(prepared.FGrayPicture);
    if (configuration.measure == FitnessMeasure::Correlation)
        pyramid = correlationPyramidFor(colourSettled(configuration, holdColour), picture, templ);
}

const CorrelationPyramid *PreparedPictures::pyramidFor(const SearchConfiguration &configuration) const
{
    if (!pyramid || configuration.measure != FitnessMeasure::Correlation
        || !sameLevels(colourSettled(configuration, holdColour).correlation, pyramidComponents)
        || !sameTemplateShrinks(configuration.poses.scaleMin, pyramidSmallestScale)
        || pyramid->factor(pyramid->coarsest())
               != correlationCoarsestFactor(configuration, colourTemplate.width(), colourTemplate.height()))
        return nullptr;
    return &*pyramid;
}

bool PreparedPictures::serves(const SearchConfiguration &configuration) const
{
    if (configuration.measure == FitnessMeasure::Correlation)
        return pyramidFor(configuration) != nullptr;
    return configuration.measure == measure;
}
