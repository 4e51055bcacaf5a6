// Fitness measures for finding a template in a photograph, apart from the
// exact CalcFitness: a correlation that ignores brightness and contrast,
// honours the template's alpha channel, and is taken under a continuous
// placement (LocalRefinement.h climbs it). Plain double arithmetic
// throughout (no extended-precision rules), and no engine state: an object
// owns what it writes, so one per thread can run side by side. Copies share
// the gray picture, which nothing writes once it is made.
//
// Placement convention, as CalcFitness: the template point (c, r) lands on
//     Center + scale * R(angle) * ((c, r) - Center) + (x, y),  Center = (W/2, H/2),
// y downwards, a positive angle turning clockwise on the screen, and picture
// pixel (i, j) sitting at the point (i, j). The template's centre therefore
// lands on (x + W/2, y + H/2).
//
// The class's definitions lie in three files: InvariantFitness.cpp (the
// correlation and its sums), TemplatePoints.cpp (the template's points,
// corners, shrunk copies and outer frame) and PicturePlane.cpp (the gray
// picture and its blurred copies).
//
// In colour the correlation reads the red, green and blue channels: the
// channels' correlations r_k, each centred on its own means, weighed by the
// template's contrast in each,
//     r = sum_k w_k r_k / sum_k w_k,   w_k = templateSquares_k.
// A channel has the say its share of the template's detail gives it: none
// where the template is flat, however much noise the picture holds there,
// and little where the template has little. A plain mean of the r_k would
// give a faint channel a third of the say, and one correlation of the
// channels' sums added would count the picture's noise in a channel the
// template is flat in against every match. A channel flat on the picture's
// side at a placement has no say there.
#pragma once

#include "CorrelatedChannels.h"
#include "CorrelationKernel.h"
#include "SearchSpace.h"
#include "StopRequest.h"

#include <QImage>
#include <QRgb>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

// A template pixel whose alpha is below this is masked.
inline constexpr int MaskAlphaThreshold = 128;

// The gray level the correlation reads: the nearest gray, as CalcFitness
// reads it, 0 black to 255 white.
int GrayLevelOf(QRgb colour);

// An occluder the tolerant correlation allows for: a square over one corner
// of the template, up to this share of each of its sides (36 % of its area).
inline constexpr double OccludedCornerSide = 0.6;
// What leaving a corner out costs: a template that fits whole wins over one
// that fits only without a corner, unless the corner spoils the whole fit.
inline constexpr double OccludedCornerPenalty = 0.03;

class InvariantFitness {
public:
    // Takes gray copies of the picture and the template (the nearest gray, as
    // CalcFitness reads them). A template pixel whose alpha is below 128 is
    // masked: it takes no part in any correlation. With `tolerateCornerOcclusion`
    // the correlation allows for an occluder over one corner (see correlation).
    // With `smallestScale` below 1 it also keeps the template shrunk by 2, 4,
    // ... down to TemplateShrinkForScale(smallestScale), for placements below
    // scale 1 (see correlation). In colour it keeps the three channels of
    // each instead of their gray (see the file's comment).
    InvariantFitness(const QImage &picture, const QImage &templ, bool tolerateCornerOcclusion = false,
                     double smallestScale = 1.0, CorrelatedChannels channels = CorrelatedChannels::Gray);

    // The zero-mean normalised cross-correlation, in [-1, 1], between the
    // unmasked template pixels and the picture sampled bilinearly where they
    // land, times the share of those pixels that land inside the picture
    // (0 <= x <= width - 1, likewise y); points outside take no other part.
    // 0 when no point lands inside or when either side is flat there.
    // Invariant to v -> a * v + b (a > 0) of the picture or of the template.
    // Tolerating corner occlusion, it is the larger of that and the best
    // such correlation over the template without one of its four corner
    // squares (OccludedCornerSide of each side) less OccludedCornerPenalty:
    // a patch of something else over a corner then costs little, where it
    // can sink the whole template's correlation below a wrong placement's.
    // Below scale 1 the template would sample the picture more sparsely than
    // the picture's own pixels and its finer detail would alias: there the
    // template shrunk by f = TemplateShrinkForScale(scale) is placed at
    // scale * f where the whole one would land (when it was kept, see the
    // constructor). Placements stay in the whole template's terms.
    // Not const: it samples into a buffer kept between calls.
    double correlation(const ContinuousPlacement &placement);

    // The correlation as above, and the share of the template's points
    // inside the picture that it reads: 1, or with a corner left out (the
    // occlusion tolerance), the share outside that corner.
    struct CorrelationRead {
        double correlation = 0.0;
        double readShare = 1.0;
    };
    CorrelationRead read(const ContinuousPlacement &placement);

    // The correlation mapped to [0, 1] for a roulette selection:
    // (1 + correlation) / 2. Its weak pressure keeps a population varied for
    // longer: on the benchmark set a trial search found the truth in more
    // runs with it than with max(0, correlation).
    double fitness(const ContinuousPlacement &placement);
    static double fitnessOf(double correlation) { return (1.0 + correlation) / 2.0; }
    static double correlationOfFitness(double fitness) { return 2.0 * fitness - 1.0; }

    // The sums are taken in vector lanes (CorrelationKernel, within 1e-9 of
    // the scalar path) unless the scalar path is forced, as
    // GAMATCH_SCALAR_FITNESS forces it too; for comparisons and measurements.
    bool scalarForced() const { return kernels.front().scalarForced(); }
    // The shrunk templates of small scales follow the same path.
    void setScalarForced(bool scalar)
    {
        for (CorrelationKernel &kernel : kernels)
            kernel.setScalarForced(scalar);
        for (InvariantFitness &shrunk : shrunkTemplates)
            shrunk.setScalarForced(scalar);
    }
    // Correlations summed in vector lanes since construction (in colour,
    // each correlation once, not once per channel).
    std::uint64_t vectorCorrelations() const { return kernels.front().vectorCorrelations(); }

    int templateWidth() const { return templWidth; }
    int templateHeight() const { return templHeight; }
    int pictureWidth() const { return picWidth; }
    int pictureHeight() const { return picHeight; }
    // The channels read: 1 gray, or 3 in colour (red, green, blue).
    int channels() const { return channelCount; }
    // Unmasked template pixels.
    int unmaskedCount() const { return static_cast<int>(templColumns.size()); }
    // Unmasked template pixel i: its column, row and level in `channel`
    // minus the mean of that channel's unmasked levels; i below
    // unmaskedCount(), channel below channels().
    int templateColumn(int i) const { return static_cast<int>(templColumns[static_cast<std::size_t>(i)]); }
    int templateRow(int i) const { return static_cast<int>(templRows[static_cast<std::size_t>(i)]); }
    double templateLevel(int i, int channel = 0) const { return templValues[valueIndex(i, channel)]; }
    // One channel of the picture as sampled, which copies share (see the
    // file's comment): width + 1 levels a row, height + 1 rows.
    const double *picturePlane(int channel = 0) const { return plane->data() + channel * planeSize(); }

    // A copy that reads the picture blurred by a Gaussian of `sigma` picture
    // pixels (edges repeated), in full precision, within the picture pixels
    // `columns` x `rows` (half-open, clipped to the picture); outside them
    // the picture stays sharp, and blurring only where a search looks saves
    // most of the work. The template and the corner tolerance are the same.
    // sigma <= 0 leaves the picture as it is.
    struct PixelSpan {
        int first = 0;
        int end = 0;
    };
    InvariantFitness withPictureBlurred(double sigma, PixelSpan columns, PixelSpan rows) const;
    // Copies as withPictureBlurred for each of `sigmas` in turn, each handed
    // to `use(sigma, blurred)` and read only during that call: they share
    // one picture whose window is blurred again for each sigma, which
    // spares a copy of the whole picture for every one. Once `stop` is
    // requested no further sigma is blurred.
    void forEachPictureBlur(std::span<const double> sigmas, PixelSpan columns, PixelSpan rows,
                            const std::function<void(double, InvariantFitness &)> &use,
                            const StopRequest &stop = {}) const;

    // A copy without the template's outermost row and column on every side
    // (and likewise for each shrunk template), on the same picture. A
    // template cut tightly round an object that lies on other surroundings
    // meets those surroundings along its edge, where the picture's samples
    // blend both: at its true size the edge scores low, and a slightly
    // smaller placement, whose edge samples fall inside the object, scores
    // higher. Without the edge the true size wins again.
    InvariantFitness withOuterFrameLeftOut() const;

    // A copy that scores with the template shrunk by at least `factor` (a
    // power of two, as far as shrunk templates were kept) at every scale:
    // scores on either side of a scale where the shrink changes then
    // compare, as they do not when the templates differ (see
    // TemplateShrinkForScale).
    InvariantFitness withTemplateShrunkAtLeast(int factor) const;

private:
    // The template alone, on the picture `sharing`'s plane.
    InvariantFitness(const InvariantFitness &sharing, const QImage &templ, bool tolerateCornerOcclusion);
    void takeTemplate(const QImage &templ, bool tolerateCornerOcclusion);
    // The per-point buffers and the kernel, from the template points kept.
    void centreTemplateLevels();
    // The correlation of this template as it is, at any scale.
    CorrelationRead readAsSampled(const ContinuousPlacement &placement);
    // `placement` of the whole template as the same landing of `shrunk`, the
    // template shrunk by `factor`.
    ContinuousPlacement onShrunkTemplate(const ContinuousPlacement &placement, const InvariantFitness &shrunk,
                                         int factor) const;

    int picWidth = 0;
    int picHeight = 0;
    int templWidth = 0;
    int templHeight = 0;
    int channelCount = 1;
    // Levels with one extra column and row repeating the last ones, so
    // that a bilinear sample at the far edge needs no branch; one plane per
    // channel, one after the other. Shared by copies: a blurred copy makes a
    // new one (forEachPictureBlur's turns share one, which it writes again
    // between them).
    std::shared_ptr<const std::vector<double>> plane;
    std::size_t planeSize() const
    {
        return (static_cast<std::size_t>(picWidth) + 1) * (static_cast<std::size_t>(picHeight) + 1);
    }
    void repeatLastColumnAndRow(std::vector<double> &levels) const;
    // Blurs one channel's plane `sharp` into `levels` within the clipped window.
    void blurPlaneWithin(double *levels, const double *sharp, double sigma, PixelSpan columns, PixelSpan rows) const;
    // Writes this picture blurred by `sigma` (as it is, for sigma <= 0)
    // into `levels`, the same size, within the window clipped to the
    // picture, leaving the rest; whether anything was blurred.
    bool blurWithin(std::vector<double> &levels, double sigma, PixelSpan columns, PixelSpan rows) const;
    // This copy and its shrunk templates read `levels`.
    void readPlane(std::shared_ptr<const std::vector<double>> levels);
    // Per unmasked template pixel: its column, row and level minus the mean
    // of all unmasked levels; the levels channel after channel.
    std::vector<double> templColumns;
    std::vector<double> templRows;
    std::vector<double> templValues;
    std::size_t valueIndex(int i, int channel) const
    {
        return static_cast<std::size_t>(channel) * templColumns.size() + static_cast<std::size_t>(i);
    }
    // Per unmasked template pixel, with corner occlusion tolerated: a bit for
    // each corner square it lies in (bit 0 top left, 1 top right, 2 bottom
    // left, 3 bottom right); empty without the tolerance.
    std::vector<unsigned char> templCorners;
    std::vector<double> samples;
    std::vector<double> sampledTemplate;
    std::vector<unsigned char> sampledCorners;

    // The template shrunk by 2, 4, ... (ShrinkByBoxes), each on the same
    // picture plane; empty unless a scale below 1 was asked for.
    std::vector<InvariantFitness> shrunkTemplates;
    // No scale scores with a template shrunk less than this.
    int leastTemplateShrink = 1;

    // The vector path of the sums, on the template points above: one kernel
    // per channel.
    std::vector<CorrelationKernel> kernels;
    // Each channel's sums, by the kernel or by the scalar path, the kernel's
    // reference; in gray only the first is written.
    using ChannelSums = std::array<PlacedSums, 3>;
    void placedSums(const PointMap &map, ChannelSums &sums);
    PlacedSums scalarSums(const PointMap &map, int channel);
    // The correlation over the channels of one set of points: 0 all of
    // them, 1 + k those outside corner square k; nothing when every
    // channel is flat on either side (see the file's comment).
    std::optional<double> channelsCross(const ChannelSums &sums, std::size_t set) const;
    // The sums over the first `inside` samples and the template `values` and
    // `corners` at their points.
    PlacedSums centredSums(std::size_t inside, const double *values, const unsigned char *corners) const;
    // The correlation of a set's sums; nothing when either side is flat.
    static std::optional<double> normalisedCross(const CentredSums &sums);
    static bool eitherSideFlat(const CentredSums &sums);
};
