#include "PoseGridScreen.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// The grid is scored by OpenCV's matchTemplate, whose normalised correlation
// over every placement at once runs through the Fourier domain: on a
// 3000 x 2000 picture a 64 px template takes 0.17 s a pose for all six
// million placements, where the vector kernel, one placement at a time,
// would take minutes. The masked form costs about four times the plain one,
// so the template is never turned: the picture is, once an angle, and the
// template is only scaled, which needs no mask unless it has one of its own.

// A picture or template as gray levels, and which pixels take part.
struct Gray {
    cv::Mat levels; // CV_32F
    cv::Mat mask;   // CV_8U, 255 where a pixel takes part; empty when all do
};

// The picture `fitness` samples, without its repeated last column and row.
cv::Mat pictureOf(const InvariantFitness &fitness)
{
    const int width = fitness.pictureWidth();
    const int height = fitness.pictureHeight();
    const cv::Mat plane(height, width, CV_64F, const_cast<double *>(fitness.picturePlane()),
                        static_cast<std::size_t>(width + 1) * sizeof(double));
    cv::Mat levels;
    plane.convertTo(levels, CV_32F);
    return levels;
}

Gray templateOf(const InvariantFitness &fitness)
{
    Gray templ{cv::Mat::zeros(fitness.templateHeight(), fitness.templateWidth(), CV_32F),
               cv::Mat::zeros(fitness.templateHeight(), fitness.templateWidth(), CV_8U)};
    for (int i = 0; i < fitness.unmaskedCount(); ++i) {
        templ.levels.at<float>(fitness.templateRow(i), fitness.templateColumn(i)) =
            static_cast<float>(fitness.templateLevel(i));
        templ.mask.at<unsigned char>(fitness.templateRow(i), fitness.templateColumn(i)) = 255;
    }
    if (fitness.unmaskedCount() == fitness.templateWidth() * fitness.templateHeight())
        templ.mask.release();
    return templ;
}

// Shrunk by the whole factor `factor` from the top left, each pixel the mean
// of the factor x factor it covers, so that level pixel p lies at the point
// factor * p + (factor - 1) / 2; a masked pixel's block must take part whole.
Gray shrunk(const Gray &gray, int factor)
{
    if (factor == 1)
        return gray;
    const int width = gray.levels.cols / factor;
    const int height = gray.levels.rows / factor;
    const cv::Rect whole(0, 0, width * factor, height * factor);
    Gray out;
    cv::resize(gray.levels(whole), out.levels, cv::Size(width, height), 0, 0, cv::INTER_AREA);
    if (!gray.mask.empty()) {
        cv::Mat mean;
        cv::resize(gray.mask(whole), mean, cv::Size(width, height), 0, 0, cv::INTER_AREA);
        out.mask = mean >= 255;
    }
    return out;
}

// The standard deviation of the pixels that take part.
double contrastOf(const Gray &gray)
{
    cv::Scalar mean, deviation;
    cv::meanStdDev(gray.levels, mean, deviation, gray.mask);
    return deviation[0];
}

constexpr double Degree = std::numbers::pi / 180.0;

// One factor of 2 of the scales, on its own level.
struct Octave {
    double lowScale;
    double highScale;
    int level;
};

std::vector<Octave> octavesOf(const InvariantFitness &fitness, const PoseRange &poses,
                              const PoseGridOptions &options)
{
    std::vector<Octave> octaves;
    for (double low = poses.scaleMin; low < poses.scaleMax || octaves.empty(); low *= 2.0) {
        const double high = std::min(poses.scaleMax, 2.0 * low);
        octaves.push_back({low, high, PoseGridLevel(fitness, low, options)});
        if (high >= poses.scaleMax)
            break;
    }
    return octaves;
}

// The octave's grid: scales a factor 1 + step / r apart, r the template's
// half diagonal there on the level, and angles atan(step / r) apart at the
// octave's largest scale (every scale shares them, and so the turned
// pictures): a step moves the template's far corner by about the step.
struct OctaveGrid {
    std::vector<double> scales;
    std::vector<double> anglesDeg;
};

OctaveGrid gridOf(const Octave &octave, const PoseRange &poses, double levelRadius, const PoseGridOptions &options)
{
    const double step = options.edgeStepPixels;
    OctaveGrid grid;
    for (double scale = octave.lowScale;; scale *= 1.0 + step / (levelRadius * scale)) {
        grid.scales.push_back(std::min(scale, octave.highScale));
        if (scale >= octave.highScale)
            break;
    }
    const double span = poses.angleMaxDeg - poses.angleMinDeg;
    const double angleStep = std::atan(step / (levelRadius * octave.highScale)) / Degree;
    const int count = std::max(1, static_cast<int>(std::ceil(span / angleStep)));
    const int angles = poses.fullCircle() ? count : count + 1;
    for (int a = 0; a < angles; ++a)
        grid.anglesDeg.push_back(poses.angleMinDeg + span * a / count);
    return grid;
}

// The whole template scaled by `scale` about its top-left pixel; a shrink is
// blurred first, so that detail finer than the level's pixels does not alias.
Gray scaledTemplate(const Gray &templ, double scale)
{
    cv::Mat source = templ.levels;
    if (scale < 1.0)
        cv::GaussianBlur(templ.levels, source, cv::Size(), 0.5 * std::sqrt(1.0 / (scale * scale) - 1.0));
    const cv::Size size(static_cast<int>(std::floor(scale * (templ.levels.cols - 1))) + 1,
                        static_cast<int>(std::floor(scale * (templ.levels.rows - 1))) + 1);
    const cv::Matx23d forward(scale, 0.0, 0.0, 0.0, scale, 0.0);
    Gray out;
    cv::warpAffine(source, out.levels, forward, size, cv::INTER_LINEAR, cv::BORDER_REPLICATE);
    if (!templ.mask.empty()) {
        cv::Mat covered;
        cv::warpAffine(templ.mask, covered, forward, size, cv::INTER_LINEAR, cv::BORDER_CONSTANT, 0);
        out.mask = covered >= 250;
    }
    return out;
}

// The picture turned so that a template upright in it lies at `angleDeg` in
// the original: turned(v) = picture(R v + shift), which `shift` says.
struct TurnedPicture {
    cv::Mat levels;
    cv::Matx22d turn;
    cv::Vec2d shift;
};

TurnedPicture turnedPicture(const cv::Mat &picture, double angleDeg)
{
    const double c = std::cos(angleDeg * Degree);
    const double s = std::sin(angleDeg * Degree);
    TurnedPicture out{{}, cv::Matx22d(c, -s, s, c), {}};
    // Where the picture's corners land turned back: R^T p.
    const double w = picture.cols - 1;
    const double h = picture.rows - 1;
    double low[2] = {1e300, 1e300};
    double high[2] = {-1e300, -1e300};
    for (const cv::Vec2d &corner : {cv::Vec2d(0, 0), cv::Vec2d(w, 0), cv::Vec2d(0, h), cv::Vec2d(w, h)}) {
        const cv::Vec2d back = out.turn.t() * corner;
        for (int k = 0; k < 2; ++k) {
            low[k] = std::min(low[k], back[k]);
            high[k] = std::max(high[k], back[k]);
        }
    }
    out.shift = out.turn * cv::Vec2d(low[0], low[1]);
    const cv::Matx23d inverse(c, -s, out.shift[0], s, c, out.shift[1]);
    const cv::Size size(static_cast<int>(std::ceil(high[0] - low[0])) + 1,
                        static_cast<int>(std::ceil(high[1] - low[1])) + 1);
    // Mirrored borders, not a flat one, which would correlate with any edge;
    // peaks whose centre falls outside the picture are dropped.
    cv::warpAffine(picture, out.levels, inverse, size, cv::INTER_LINEAR | cv::WARP_INVERSE_MAP, cv::BORDER_REFLECT_101);
    return out;
}

struct LevelPeak {
    double correlation;
    double centreX; // on the level picture
    double centreY;
    double scale;
    double angleDeg;
};

// The `count` best peaks of one pose's correlation map, apart by `apart`
// pixels, with their centres on the level picture.
void addPeaks(cv::Mat &scores, const TurnedPicture &turned, const cv::Vec2d &centreInTemplate, double scale,
              double angleDeg, int apart, int count, const cv::Size &picture, std::vector<LevelPeak> &peaks)
{
    cv::patchNaNs(scores, -1.0);
    cv::threshold(scores, scores, 1.0 + 1e-3, -1.0, cv::THRESH_TOZERO_INV);
    for (int k = 0; k < count; ++k) {
        double best = 0.0;
        cv::Point at;
        cv::minMaxLoc(scores, nullptr, &best, nullptr, &at);
        if (best <= -1.0 + 1e-9)
            return;
        const cv::Vec2d centre = turned.turn * (cv::Vec2d(at.x, at.y) + centreInTemplate) + turned.shift;
        if (centre[0] >= 0.0 && centre[1] >= 0.0 && centre[0] <= picture.width - 1 && centre[1] <= picture.height - 1)
            peaks.push_back({best, centre[0], centre[1], scale, NormalisedAngle(angleDeg)});
        const cv::Rect around(at.x - apart, at.y - apart, 2 * apart + 1, 2 * apart + 1);
        scores(around & cv::Rect(0, 0, scores.cols, scores.rows)).setTo(-2.0);
    }
}

// The best distinct peaks, best first: centres at least half the template's
// shorter side apart at the better one's scale.
std::vector<LevelPeak> distinctPeaks(std::vector<LevelPeak> peaks, double shorterSide, int count)
{
    std::stable_sort(peaks.begin(), peaks.end(),
                     [](const LevelPeak &a, const LevelPeak &b) { return a.correlation > b.correlation; });
    std::vector<LevelPeak> kept;
    for (const LevelPeak &peak : peaks) {
        const double apart = 0.5 * shorterSide * peak.scale;
        const bool near = std::any_of(kept.begin(), kept.end(), [&](const LevelPeak &k) {
            return std::hypot(k.centreX - peak.centreX, k.centreY - peak.centreY) < apart;
        });
        if (!near)
            kept.push_back(peak);
        if (static_cast<int>(kept.size()) == count)
            break;
    }
    return kept;
}

// A part's best distinct peaks join `kept` on full-resolution points (level
// point p lies at f p + (f - 1) / 2); the part is emptied for the next.
void keepDistinct(std::vector<LevelPeak> &part, double levelShorterSide, int count, int factor,
                  std::vector<LevelPeak> &kept)
{
    for (LevelPeak peak : distinctPeaks(std::move(part), levelShorterSide, count)) {
        peak.centreX = factor * peak.centreX + (factor - 1) / 2.0;
        peak.centreY = factor * peak.centreY + (factor - 1) / 2.0;
        kept.push_back(peak);
    }
    part.clear();
}

} // namespace

int PoseGridLevel(const InvariantFitness &fitness, double scale, const PoseGridOptions &options)
{
    const Gray whole = templateOf(fitness);
    const double contrast = contrastOf(whole);
    const int shorter = std::min(fitness.templateWidth(), fitness.templateHeight());
    int level = 0;
    while (shorter * scale / (2 << level) >= options.minimumSide) {
        // At scale s the level's factor f shrinks the template by f / s.
        const int factor = std::max(1, static_cast<int>(std::floor((2 << level) / scale)));
        if (contrast <= 0.0 || contrastOf(shrunk(whole, factor)) < options.detailKept * contrast)
            break;
        ++level;
    }
    return level;
}

PoseGridResult ScreenPoseGrid(const InvariantFitness &fitness, const PoseRange &poses, const PoseGridOptions &options)
{
    PoseGridResult result;
    const Gray wholeTemplate = templateOf(fitness);
    if (fitness.unmaskedCount() < 2 || contrastOf(wholeTemplate) <= 0.0)
        return result;
    const Gray wholePicture{pictureOf(fitness), {}};
    const double width = fitness.templateWidth();
    const double height = fitness.templateHeight();
    const double shorter = std::min(width, height);
    std::vector<LevelPeak> kept;
    for (const Octave &octave : octavesOf(fitness, poses, options)) {
        const int factor = 1 << octave.level;
        const cv::Mat picture = shrunk(wholePicture, factor).levels;
        // The template is scaled straight to its size on the level, by s / f,
        // so that a large scale keeps the detail a shrunk template would lose.
        const cv::Vec2d centre(width / 2.0, height / 2.0);
        const OctaveGrid grid = gridOf(octave, poses, 0.5 * std::hypot(width, height) / factor, options);
        std::vector<Gray> scaled;
        for (double scale : grid.scales)
            scaled.push_back(scaledTemplate(wholeTemplate, scale / factor));
        std::vector<LevelPeak> part;
        double sectorStart = grid.anglesDeg.front();
        for (double angle : grid.anglesDeg) {
            if (angle >= sectorStart + options.sectorDeg) {
                keepDistinct(part, shorter / factor, options.peaksPerPart, factor, kept);
                sectorStart = angle;
            }
            const TurnedPicture turned = turnedPicture(picture, angle);
            for (std::size_t s = 0; s < grid.scales.size(); ++s) {
                const Gray &posed = scaled[s];
                if (posed.levels.cols > turned.levels.cols || posed.levels.rows > turned.levels.rows
                    || (!posed.mask.empty() && cv::countNonZero(posed.mask) < 2))
                    continue;
                cv::Mat scores;
                cv::matchTemplate(turned.levels, posed.levels, scores, cv::TM_CCOEFF_NORMED, posed.mask);
                ++result.poses;
                const int apart = std::max(1, static_cast<int>(0.25 * shorter * grid.scales[s] / factor));
                addPeaks(scores, turned, grid.scales[s] / factor * centre, grid.scales[s], angle, apart, options.peaksPerPart,
                         picture.size(), part);
            }
        }
        keepDistinct(part, shorter / factor, options.peaksPerPart, factor, kept);
    }
    std::stable_sort(kept.begin(), kept.end(),
                     [](const LevelPeak &a, const LevelPeak &b) { return a.correlation > b.correlation; });
    for (const LevelPeak &peak : kept)
        result.peaks.push_back({{peak.centreX - width / 2.0, peak.centreY - height / 2.0, peak.scale, peak.angleDeg},
                                peak.correlation});
    return result;
}
