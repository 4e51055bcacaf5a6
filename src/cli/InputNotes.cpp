#include "InputNotes.h"

#include "ChanceCorrelation.h"
#include "CorrelationPyramid.h"
#include "ImgHolder.h"
#include "InvariantFitness.h"

#include <algorithm>

namespace {

std::string sizeText(const QImage &image)
{
    return std::to_string(image.width()) + " x " + std::to_string(image.height());
}

// The conversion gives one 32-bit QRgb per pixel whatever the file's format, which the cast of
// each scan line relies on. An alpha equal to the threshold does not count as masked.
bool masksAnything(const QImage &templ)
{
    if (!templ.hasAlphaChannel())
        return false;
    const QImage argb = templ.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(argb.constScanLine(y));
        if (std::any_of(row, row + argb.width(), [](QRgb pixel) { return qAlpha(pixel) < MaskAlphaThreshold; }))
            return true;
    }
    return false;
}

} // namespace

std::vector<std::string> inputWarnings(const CliOptions &options, const QImage &picture, const QImage &templ)
{
    std::vector<std::string> warnings;
    if (templ.width() > picture.width() || templ.height() > picture.height())
        warnings.push_back("the template (" + sizeText(templ) + ") is larger than the picture (" + sizeText(picture)
                           + "): every placement lies partly outside the picture");
    // Only the options given: the preset leaves out what a template cannot use.
    if (options.request.mask && !masksAnything(templ))
        warnings.push_back("--mask: the template has no pixel with alpha below "
                           + std::to_string(MaskAlphaThreshold) + ", so nothing is masked");
    const char *shrinking = options.request.pyramid ? "--pyramid" : options.given(SweptOption::Candidates) ? "--candidates" : nullptr;
    // Below scale 1 the template is shrunk once more before the pyramid
    // shrinks it: the smallest scale asked for decides.
    double smallestScale = SearchedPoses.scaleMin;
    for (const SweptValue &range : options.settingLists().of(SweptOption::ScaleRange))
        smallestScale = std::min(smallestScale, range.low);
    const int templateShrink = TemplateShrinkForScale(smallestScale);
    if (shrinking != nullptr && CoarsestFactor(templ.width(), templ.height(), smallestScale) == 1)
        warnings.push_back(std::string(shrinking) + ": the template's shorter side is under "
                           + std::to_string(2 * MinCoarseTemplateSide * templateShrink) + " pixels"
                           + (templateShrink > 1 ? " for the smallest scale" : "")
                           + ", too short to shrink: the search stays at full resolution");
    // A flat template correlates with nothing: the search can only say absent.
    if (options.request.robust || options.request.measure == FitnessMeasure::Correlation) {
        const bool masked = options.request.robust || options.request.mask;
        const bool colour = options.request.colour && picturesHoldColour(picture, templ);
        const QImage scoredTemplate = masked ? templ : templ.convertToFormat(QImage::Format_RGB32);
        // The information reads the template alone, so the template stands in
        // for the picture: converting a large photograph costs a short run
        // several milliseconds, and the search converts it anyway.
        const InvariantFitness scored(scoredTemplate, scoredTemplate, false, 1.0,
                                      colour ? CorrelatedChannels::Colour : CorrelatedChannels::Gray);
        if (TemplateInformationOf(scored).independentPixels <= 0.0)
            warnings.push_back(std::string("the template is flat (its ") + (masked ? "unmasked " : "")
                               + "pixels are all one " + (colour ? "colour" : "gray level")
                               + "): the correlation finds nothing to match anywhere");
        if (options.request.colour && !colour)
            warnings.push_back(std::string("--colour: the ") + (picture.allGray() ? "picture" : "template")
                               + " holds no colour, so the correlation reads gray");
    }
    return warnings;
}
