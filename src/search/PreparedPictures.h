// The pictures of a search and what is derived from them once and only read
// during runs: the evaluator's gray store and packed picture, and for the
// correlation its pyramid. Made once for a batch and shared by every engine
// (SearchEngine::sharePictures), so memory and set-up do not grow with the
// number of threads.
#pragma once

#include "CorrelationPyramid.h"
#include "ImgHolder.h"
#include "SearchConfiguration.h"

#include <QImage>

#include <optional>

class PreparedPictures {
public:
    // Prepares what a search of `configuration` reads; the pyramid only for
    // the correlation.
    PreparedPictures(const QImage &picture, const QImage &templ, const SearchConfiguration &configuration);
    PreparedPictures(const PreparedPictures &) = delete;
    PreparedPictures &operator=(const PreparedPictures &) = delete;

    const QImage &picture() const { return colourPicture; }
    const QImage &templ() const { return colourTemplate; }
    // Whether both hold colour (picturesHoldColour), found once.
    bool holdsColour() const { return holdColour; }
    // The picture and the template as template 0, prepared as setPictures does.
    const TEvalFitness &evaluator() const { return prepared; }
    // The pyramid for `configuration`, or nullptr when it scores on another
    // (not the correlation, or another mask, pyramid, corner tolerance or
    // colour, as colourSettled reads it here, or a smallest scale that needs
    // other shrunk templates).
    const CorrelationPyramid *pyramidFor(const SearchConfiguration &configuration) const;
    // Whether a search of `configuration` finds here all it reads: the
    // packed picture of the absolute difference, or the pyramid it scores on.
    bool serves(const SearchConfiguration &configuration) const;

private:
    QImage colourPicture;
    QImage colourTemplate;
    bool holdColour;
    TEvalFitness prepared;
    FitnessMeasure measure;
    CorrelationComponents pyramidComponents;
    double pyramidSmallestScale;
    std::optional<CorrelationPyramid> pyramid;
};
