// What a search is, resolved once where it is made: what is searched, how a
// placement is scored and how the answer is finished. The window, the
// command line, batches and benchmarks all read the same resolved value.
#pragma once

#include "FinishCorrections.h"
#include "SearchSettings.h"
#include "SearchSpace.h"

#include <QImage>

#include <optional>
#include <string>
#include <utility>

enum class FitnessMeasure {
    // One minus the mean absolute gray difference: the exact search's.
    AbsoluteDifference,
    // (1 + r) / 2 of the zero-mean normalised cross-correlation r, blind to
    // brightness and contrast.
    Correlation,
};

// The parts that only mean something with the correlation.
struct CorrelationComponents {
    // Template pixels whose alpha is below 128 take no part.
    bool mask = false;
    // With the mask: clipped template pixels take no part either
    // (WithClippedPixelsMasked).
    bool leaveOutClipped = false;
    // When a population ends, its elite is refined by a local search of the
    // correlation, to sub-pixel position and continuous scale and angle.
    bool refine = false;
    // Placements are scored on the picture and template shrunk together
    // (CorrelationPyramid), and the best restarts are refined level by level
    // down to full resolution.
    bool pyramid = false;
    // With the pyramid: how many of the best distinct restarts are followed
    // down to full resolution; the best there is the answer.
    int candidates = 1;
    // Something else may cover one corner of the template.
    bool cornerOcclusion = false;
    // The answer is refined once more against the picture blurred to match a
    // blurrier template (RefineWithMatchedBlur).
    bool matchBlur = false;
    // With restarts: the run ends at a stall, before its last restart, once
    // the presence model is sure of the best answer so far, or judges
    // present every instance asked for (CorrelationStrategy::answerSettled).
    bool endWhenSure = false;
    // Over a range of angles wider than a quarter turn, the placements a
    // screen of ring profiles finds (ScreenByRingProfiles) join the
    // populations' candidates: it looks everywhere without trying the angles,
    // where populations must find the right turn too.
    bool ringScreen = false;
    // Wherever the ring screen's spots join, the best peaks of a screen of
    // every pose on a grid (ScreenPoseGrid) join too: a narrow hill that no
    // population reached is among them. Off in the preset: on camera-size
    // pictures it costs several times the populations' CPU.
    bool poseGridScreen = false;
    // With the matched blur: the corrections the answer is finished with.
    FinishCorrections finish;
    // The correlation reads the picture's and the template's red, green and
    // blue channels instead of their gray (InvariantFitness), and so does
    // the presence model. Off on pictures without colour (colourSettled).
    bool colour = false;

    friend bool operator==(const CorrelationComponents &, const CorrelationComponents &) = default;
};

struct SearchConfiguration {
    // Population, generations, rates, goal and stall.
    SearchSettings run;
    // 8 with the absolute difference is the exact 8-bit genome of whole
    // pixels; anything else reads 4 groups of this many bits as a continuous
    // placement.
    int bitsPerCoordinate = 8;
    FitnessMeasure measure = FitnessMeasure::AbsoluteDifference;
    // With a stall limit: how many times a stalled run starts again from a
    // new random population, keeping what the one before found.
    int restarts = 0;
    // All off unless the measure is the correlation.
    CorrelationComponents correlation;
    // With the correlation: up to this many distinct placements, the answer
    // first (SearchEngine::instances).
    int instances = 1;
    // The scales and angles searched; only the correlation searches others
    // than the exact genome's.
    PoseRange poses = SearchedPoses;

    bool isExact() const { return bitsPerCoordinate == 8 && measure == FitnessMeasure::AbsoluteDifference; }
    // Whether the answer is simply the last population's elite, as in the
    // exact search; otherwise it is finished from every population's best.
    bool answerIsElite() const { return isExact() && restarts == 0; }
    // Whether a run starts again after a stall: restarts need a stall limit to restart on.
    bool restartsAfterStalls() const { return restarts > 0 && run.stallGenerations > 0; }

    friend bool operator==(const SearchConfiguration &, const SearchConfiguration &) = default;
};

// The exact search, bit for bit: the window's and the command line's default.
inline const SearchConfiguration ExactSearch{};

inline constexpr int MaxRestarts = 1000;
inline constexpr int MaxInstances = 100;

// What a face asks for: the preset for photographs, and each component
// changed alone. Unset values keep the preset's (or the exact search's).
struct SearchRequest {
    bool robust = false;
    std::optional<int> bitsPerCoordinate;
    std::optional<FitnessMeasure> measure;
    bool mask = false;
    bool refine = false;
    std::optional<int> restarts;
    bool pyramid = false;
    std::optional<int> candidates;
    bool cornerOcclusion = false;
    bool matchBlur = false;
    // Every restart the preset allows, even when the answer is sure early.
    bool allRestarts = false;
    bool colour = false;
    // The pose grid's peaks join the preset's screens (poseGridScreen).
    bool poseGrid = false;
    std::optional<int> generations;
    std::optional<int> stallGenerations;
    std::optional<double> stopFitness;
    std::optional<int> instances;
    // MIN, MAX: scales within LowestScale .. HighestScale, angles within
    // -180 .. 180 degrees, MIN below MAX.
    std::optional<std::pair<double, double>> scaleRange;
    std::optional<std::pair<double, double>> angleRange;
    // Parts of the preset left out, as the window's settings may; only the
    // preset has them to leave out.
    struct LeftOut {
        bool mask = false;
        bool refine = false;
        bool pyramid = false;
        bool cornerOcclusion = false;
        bool matchBlur = false;
        bool any() const { return mask || refine || pyramid || cornerOcclusion || matchBlur; }
    } leftOut;
};

// The part of a request a refusal is about.
enum class RequestPart {
    ScaleRange,
    AngleRange,
    Measure,
    Mask,
    Refine,
    Pyramid,
    CornerOcclusion,
    MatchBlur,
    Colour,
    AllRestarts,
    PoseGrid,
    Instances,
    Candidates,
    Restarts,
};

// Why that part is refused.
enum class RefusalReason {
    // A range outside its bounds, or empty.
    OutOfBounds,
    // The absolute difference asked for with the preset, which correlates.
    ContradictsPreset,
    // Other poses than the exact genome's: only the correlation searches them.
    PosesNeedCorrelation,
    NeedsCorrelation,
    // Ending the restarts early, or leaving a part out, is the preset's alone.
    NeedsPreset,
    // The pose grid joins the preset's screens, which only the preset has.
    JoinsPresetScreens,
    LeftOutWithoutPreset,
    NeedsPyramid,
    // Restarts happen after a stall: without a stall limit there are none.
    NeedsStall,
    // Each population gives one candidate: more than one needs restarts.
    MoreThanOneNeedsRestarts,
};

// A request refused, as a value each face words in its own terms.
struct SearchRefusal {
    RequestPart part = RequestPart::Measure;
    RefusalReason reason = RefusalReason::NeedsCorrelation;
    // With OutOfBounds: the range asked for and the bounds it must keep within.
    std::pair<double, double> range{};
    double lowest = 0.0;
    double highest = 0.0;

    friend bool operator==(const SearchRefusal &, const SearchRefusal &) = default;
};

struct ResolvedSearch {
    SearchConfiguration configuration;
    // None when the request is sound.
    std::optional<SearchRefusal> refusal;
    // The refusal in the command line's words (commandLineWords); empty when
    // the request is sound.
    std::string error;
};

// One line naming the refused option and why, as gamatch-cli says it.
std::string commandLineWords(const SearchRefusal &refusal);

// Settles a request for a picture of this size. A component that would do
// nothing, or contradict another, is refused, never silently dropped: the
// correlation's parts without the correlation, --candidates without the
// pyramid, --restarts without a stall to restart on, --robust with the
// absolute difference, --instances without the correlation, more than
// one instance or candidate without restarts, which give the candidates,
// --all-restarts without the preset whose restarts may end early,
// --pose-grid without the preset whose screens it joins,
// ranges out of bounds, and other poses than the exact genome's without
// the correlation.
ResolvedSearch resolveSearch(const SearchRequest &request, int pictureWidth, int pictureHeight);

// Asks `configuration` for up to `instances` distinct placements, with the
// more restarts that finding other copies takes (RestartsForInstances).
void askForInstances(SearchConfiguration &configuration, int instances);
// The robust preset's restarts for its poses and instances, after
// askForInstances: its budget's total (PresetRestartBudget).
void fitPresetRestarts(SearchConfiguration &configuration);

// Whether the picture and the template both hold colour: a pixel whose
// channels differ. Gray pictures (or colour ones whose every pixel is gray)
// hold none.
bool picturesHoldColour(const QImage &picture, const QImage &templ);
// `configuration` as a search of pictures that hold colour or not reads
// it: the colour asked for is dropped when they hold none, where the
// channels would only repeat the gray at three times the work.
SearchConfiguration colourSettled(SearchConfiguration configuration, bool holdColour);

// The preset for photographs on a picture of this size, with the picture's
// base restarts; resolveSearch then gives it its budget's total (PresetRestartBudget).
SearchConfiguration RobustSearch(int pictureWidth, int pictureHeight);
