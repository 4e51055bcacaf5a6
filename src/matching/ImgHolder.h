// The store of 8-bit gray images (the picture that is searched and the
// templates), and the fitness of one placement of a template in the picture.
//
// An 8-bit gray image is a QImage of Format_Indexed8 whose colour table is the
// inverted gray palette: a pixel's byte is its darkness, 0 white, 255 black,
// row 0 at the top.
#pragma once

#include "Affine.h"
#include "FitnessKernel.h"

#include <QImage>
#include <QList>
#include <QRgb>

#include <cstdint>
#include <vector>

// Entry i shows the gray level 255 - i.
QList<QRgb> CreateGrayPalette();
// A zero-filled (white) 8-bit gray image.
QImage CreateGrayImage(int width, int height);
// The darkness of the gray nearest to a colour: 255 - (r + g + b + 1) / 3; alpha is ignored.
std::uint8_t DarknessOf(QRgb colour);
// The gray level DarknessOf leaves, as the command line names it: every
// measure reads a colour picture through it.
inline constexpr const char *GrayLevelFormula = "round((R + G + B) / 3)";

class TImageHolder {
public:
    TImageHolder() = default;
    virtual ~TImageHolder() = default;
    TImageHolder(const TImageHolder &) = delete;
    TImageHolder &operator=(const TImageHolder &) = delete;

    // Reduces any source into `dest`, an 8-bit gray image of the source's size.
    void ConvertToGray(const QImage &source, QImage &dest);
    // Takes a gray copy of `bitmap` as the picture, replacing size and pixels.
    void SetPicture(const QImage &bitmap);
    // Adds a gray copy of `bitmap`; the first template of an empty list fixes
    // the template size and a template of another size is silently ignored.
    void AddTemplate(const QImage &bitmap);
    // Requires 0 <= index < TemplateCount(); throws std::out_of_range otherwise.
    const QImage &Templates(int index) const { return FTemplates.at(static_cast<std::size_t>(index)); }
    int TemplateCount() const { return static_cast<int>(FTemplates.size()); }
    // Frees every template; the template size is kept until the next AddTemplate.
    void ClearTemplates() { FTemplates.clear(); }
    void PrepareTemplate(const QImage &) {}
    void PrepareTemplates();

    int FPictureWidth = 0;
    int FPictureHeight = 0;
    int FTemplateWidth = 0;
    int FTemplateHeight = 0;
    QImage FWorkBitmap;
    QImage FGrayPicture = CreateGrayImage(0, 0);
    std::vector<QImage> FTemplates;
};

// The largest template whose fitness divisor H * 255 * W fits in 32 bits.
inline constexpr long long MaxTemplatePixels = 8421504;

class TEvalFitness : public TImageHolder {
public:
    // 1 - SAD / (W * H * 255) of template `index` placed at (x, y), turned by
    // angleDeg degrees and scaled by `scale` about its centre; points outside
    // the picture sample as white. 0.0 for an index outside the templates (the
    // outline and the sample are then left as they were) and for a template of
    // zero size.
    double CalcFitness(int index, double x, double y, double angleDeg, double scale);

    // Takes the sizes, the gray picture, the templates and the packed
    // picture of `prepared` without copying their pixels: evaluators that
    // take them read them together, on any threads, while the outline, the
    // sample and the work space stay each one's own. The shared images are
    // only ever read; SetPicture or AddTemplate here makes new ones.
    void sharePicturesOf(const TEvalFitness &prepared);

    // After each evaluation: its placement, rectangle and centre. The display
    // borrows it to draw between evaluations.
    TRotatePoints FOutline;
    // The picture sampled under the last evaluated placement.
    QImage FSample = CreateGrayImage(0, 0);
    // The vector path, bit-identical to the scalar steps below; it can be
    // forced off (GAMATCH_SCALAR_FITNESS=1) to compare or measure.
    FitnessKernel kernel_;

private:
    // Work space of CalcFitness, kept so that an evaluation allocates nothing
    // once the template size is known: the placed points of one template row,
    // and cosine * dx and sine * dx of every column.
    std::vector<double> placedX_;
    std::vector<double> placedY_;
    std::vector<long double> columnTerms_;
};

// The one evaluator, alive between ImgHolderStart and ImgHolderFinish.
inline TEvalFitness *EvalFitness = nullptr;

// Module start-up and shutdown, counted: only the first start creates the
// evaluator and only the matching finish frees it.
void ImgHolderStart();
void ImgHolderFinish();
