#include "CorrelationStrategy.h"

#include "ClippedPixels.h"
#include "Footprint.h"
#include "PlacedGenoType.h"
#include "PoseGridScreen.h"
#include "RingProfileScreen.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numeric>
#include <utility>

namespace {

// Two populations' placements are the same spot when their centres lie
// within this share of the template's shorter side, and scale and angle are
// as close.
constexpr double SameSpotShareOfSide = 0.125;
constexpr double SameSpotScale = 0.1;
constexpr double SameSpotAngleDeg = 4.0;

// Looking for several instances, a new population leaves alone a spot that
// this many earlier ones ended on, within this share of the template's
// shorter side as placed there: the first copy's strong hill would draw most
// populations, and the other copies would stay unvisited. A second visit is
// kept, as one population may end on the right spot at a wrong pose.
constexpr int VisitsBeforeLeftAlone = 2;
constexpr double VisitedSpotShareOfSide = 0.25;

// A run may end early (endWhenSure) once the presence model gives the best
// populations' answer, followed down to full resolution, this confidence
// against the other populations' answers. On the benchmark sets, standing
// and held out, the same runs found the template with half the evaluations.
constexpr double SureConfidence = 0.99;

// A blurred or compressed template correlates low with the sharp picture
// even at its true place, and its answer becomes sure only when finished
// against the matched blur, as the run's end would finish it. So the early
// end's check finishes the best candidate when it is judged present but not
// sure, once a spot, and gives up after this many spots that stayed unsure.
constexpr std::size_t UnsureSpotsFinishedEarly = 3;

// The screen of ring profiles pays where populations must find the turn
// among many: over a range of angles wider than this. It runs for several
// instances too, whatever the range: its spots reach copies whose narrow
// hills few populations end on (on the training sets' copies, 151 of 162
// found instead of 144, for no more CPU).
constexpr double ScreenedAngleSpanDeg = 90.0;

// The screen's best placements on each band's level that join the
// candidates: refined there, the true one stands out among them.
constexpr int ScreenedPerBand = 32;

// Otherwise, looking for one instance, the screen's spots join once the
// populations have spent a third of the restarts without being sure (half
// the picture's base restarts, as the preset gives one instance half as
// many again): an occluded template's true hill is narrow, and some runs'
// populations never reach it, where the screen finds it among its best
// spots. Runs that end sure sooner, most of them, never pay for the screen
// (joining at half the base restarts: on the training sets 1 more right
// answer of 396, on the held-out sets 2 more of 264, for 6 % more CPU over
// both, most of it on absent templates' runs; at a quarter, the same).
constexpr long RestartsOverScreenedPartWay = 3;

// Below this scale the template is shrunk before it is placed
// (TemplateShrinkForScale), which keeps a search there on a finer level of
// the pyramid than the scales above need.
constexpr double ShrinkFreeScale = 1.0;

bool bandsOfScale(const PoseRange &poses)
{
    return poses.scaleMin < ShrinkFreeScale && poses.scaleMax > ShrinkFreeScale;
}

int levelOfFactor(int factor)
{
    return std::countr_zero(static_cast<unsigned>(factor));
}

// Without a mask the template's alpha must not count.
QImage templateAsScored(const QImage &templ, const CorrelationComponents &components)
{
    if (!components.mask)
        return templ.convertToFormat(QImage::Format_RGB32);
    return components.leaveOutClipped ? WithClippedPixelsMasked(templ) : templ;
}

} // namespace

int correlationCoarsestFactor(const SearchConfiguration &configuration, int templateWidth, int templateHeight)
{
    if (!configuration.correlation.pyramid)
        return 1;
    const PoseRange &poses = configuration.poses;
    return CoarsestFactor(templateWidth, templateHeight, bandsOfScale(poses) ? ShrinkFreeScale : poses.scaleMin);
}

CorrelationPyramid correlationPyramidFor(const SearchConfiguration &configuration, const QImage &picture,
                                         const QImage &templ)
{
    const CorrelationComponents &components = configuration.correlation;
    return CorrelationPyramid(picture, templateAsScored(templ, components),
                              correlationCoarsestFactor(configuration, templ.width(), templ.height()),
                              components.cornerOcclusion, configuration.poses.scaleMin);
}

CorrelationStrategy::CorrelationStrategy(const SearchConfiguration &configuration, const QImage &picture,
                                         const QImage &templ)
    : CorrelationStrategy(configuration, correlationPyramidFor(configuration, picture, templ))
{
}

CorrelationStrategy::CorrelationStrategy(const SearchConfiguration &configuration, CorrelationPyramid levels)
    : components(configuration.correlation)
    , instanceCount(std::max(1, configuration.instances))
    , templateWidth(levels.fitnessAt(0).templateWidth())
    , templateHeight(levels.fitnessAt(0).templateHeight())
    , templateSide(std::min(templateWidth, templateHeight))
    , restarts(configuration.restarts)
    , pyramid(std::move(levels))
{
    space.poses = configuration.poses;
    space.bitsPerCoordinate = configuration.bitsPerCoordinate;
    space.pictureWidth = pyramid.fitnessAt(0).pictureWidth();
    space.pictureHeight = pyramid.fitnessAt(0).pictureHeight();
    makeBands(configuration.poses);
}

void CorrelationStrategy::makeBands(const PoseRange &poses)
{
    const int coarsest = components.pyramid ? pyramid.coarsest() : 0;
    const int smallScalesLevel =
        components.pyramid ? levelOfFactor(CoarsestFactor(templateWidth, templateHeight, poses.scaleMin)) : 0;
    auto band = [this, &poses](PoseRange bandPoses, int level) {
        // A band's share of the populations is its share of the scales, as
        // an undivided search would spread them: the scales below 1 are no likelier.
        ScaleBand made{space, level, (bandPoses.scaleMax - bandPoses.scaleMin) / (poses.scaleMax - poses.scaleMin)};
        made.space.poses = bandPoses;
        made.space.score = [this, level](const ContinuousPlacement &p) {
            if (instanceCount > 1 && visitedOften(p))
                return 0.0;
            return InvariantFitness::fitnessOf(pyramid.correlation(level, p));
        };
        return made;
    };
    if (!bandsOfScale(poses) || smallScalesLevel == coarsest) {
        bands.push_back(band(poses, coarsest));
        return;
    }
    PoseRange small = poses;
    small.scaleMax = ShrinkFreeScale;
    PoseRange large = poses;
    large.scaleMin = ShrinkFreeScale;
    bands.push_back(band(small, smallScalesLevel));
    bands.push_back(band(large, coarsest));
}

TGenoTypeClass CorrelationStrategy::genoTypeClass()
{
    if (!screenedAtStart)
        screenRings();
    else if (!screenCounted) {
        countEvaluations(screenedAtStart->evaluations);
        screenCounted = true;
    }
    const auto searched = std::count_if(candidates.begin(), candidates.end(),
                                        [](const Candidate &c) { return !c.screened; });
    if (screensPartWay() && !partWayJoined && searched * RestartsOverScreenedPartWay >= restarts)
        screenPartWay();
    const double populations = static_cast<double>(searched + 1);
    double mostBehind = -1.0;
    for (std::size_t b = 0; b < bands.size(); ++b) {
        const double behind = bands[b].share * populations - static_cast<double>(populationsOf(bands[b]));
        if (behind > mostBehind) {
            mostBehind = behind;
            bandInSearch = b;
        }
    }
    return FineGenoTypeClass(currentBand().space);
}

SearchAnswer CorrelationStrategy::answerOf(const RefineResult &result)
{
    return {result.placement, InvariantFitness::fitnessOf(result.correlation), FitnessMeasure::Correlation, std::nullopt};
}

void CorrelationStrategy::resetEvaluations()
{
    MatchingStrategy::resetEvaluations();
    screenCounted = false;
}

void CorrelationStrategy::forget()
{
    // The screen's candidates stay: every run on these pictures would find the same.
    candidates = screenedAtStart ? screenedAtStart->candidates : std::vector<Candidate>{};
    goalAtFullResolution.reset();
    partWayJoined = false;
    found.clear();
    spotsFinishedEarly.clear();
}

bool CorrelationStrategy::confirmGoal(const TGenoType &elite, double stopFitness)
{
    const int level = currentBand().level;
    if (level == 0)
        return true;
    const RefineResult refined = pyramid.refineDown(PlacementOf(elite), level, space.poses);
    countEvaluations(refined.evaluations);
    const SearchAnswer confirmed = answerOf(refined);
    if (confirmed.fitness < stopFitness)
        return false;
    // Kept as it stands, so that a run at its goal answers with a placement at the goal.
    goalAtFullResolution = confirmed;
    return true;
}

SearchAnswer CorrelationStrategy::noteCandidate(const TGenoType &elite)
{
    const Candidate &noted = addCandidate({PlacementOf(elite), elite.Fitness(), FitnessMeasure::Correlation, std::nullopt},
                                          currentBand().level, false);
    SearchAnswer candidate = noted.answer;
    candidate.fitness = noted.fullResolutionFitness;
    return candidate;
}

const CorrelationStrategy::Candidate &CorrelationStrategy::addCandidate(SearchAnswer found, int level, bool screened)
{
    if (components.refine) {
        const RefineResult result = refinePlacement(pyramid.fitnessAt(level), pyramid.toLevel(found.placement, level),
                                                    RefineOptions{.poses = space.poses});
        countEvaluations(result.evaluations);
        found = answerOf(result);
        found.placement = pyramid.toFull(result.placement, level);
    }
    Candidate &added = candidates.emplace_back(Candidate{found, level, found.fitness, screened, std::nullopt});
    // One score of the full-resolution level, which only reads the pyramid:
    // the candidate stays as scored on the shrunk pictures, and only the
    // followed ones are refined down when the run finishes.
    if (level != 0)
        added.fullResolutionFitness = InvariantFitness::fitnessOf(pyramid.correlation(0, found.placement));
    return added;
}

bool CorrelationStrategy::screensAtFirstPopulation() const
{
    const PoseRange &poses = space.poses;
    return components.ringScreen
        && (poses.angleMaxDeg - poses.angleMinDeg > ScreenedAngleSpanDeg || instanceCount > 1);
}

bool CorrelationStrategy::screensPartWay() const
{
    // A run without restarts has no part way.
    return components.ringScreen && !screensAtFirstPopulation() && restarts > 0;
}

CorrelationStrategy::Screened CorrelationStrategy::screenNow()
{
    const std::int64_t before = evaluations();
    Screened screened;
    for (const ScaleBand &band : bands) {
        const RingScreen screen = ScreenByRingProfiles(pyramid, band.level, band.space.poses, ScreenedPerBand);
        countEvaluations(screen.evaluations);
        for (const ScreenedPlacement &placement : screen.placements)
            screened.candidates.push_back(addCandidate({placement.placement,
                                                        InvariantFitness::fitnessOf(placement.correlation),
                                                        FitnessMeasure::Correlation, std::nullopt},
                                                       band.level, true));
    }
    screened.evaluations = evaluations() - before;
    return screened;
}

void CorrelationStrategy::screenRings()
{
    screenedAtStart = Screened{};
    screenCounted = true;
    // Counted again in every later run (resetEvaluations).
    if (screensAtFirstPopulation()) {
        *screenedAtStart = screenNow();
        if (components.poseGridScreen)
            addPoseGridPeaks(*screenedAtStart);
    }
}

void CorrelationStrategy::addPoseGridPeaks(Screened &screened)
{
    const std::int64_t before = evaluations();
    for (const PoseGridPeak &peak : ScreenPoseGrid(pyramid.fitnessAt(0), space.poses).peaks) {
        const auto band = std::find_if(bands.begin(), bands.end(), [&](const ScaleBand &b) {
            return peak.placement.scale <= b.space.poses.scaleMax;
        });
        const int level = (band == bands.end() ? bands.back() : *band).level;
        screened.candidates.push_back(addCandidate({peak.placement, InvariantFitness::fitnessOf(peak.correlation),
                                                    FitnessMeasure::Correlation, std::nullopt},
                                                   level, true));
    }
    screened.evaluations += evaluations() - before;
}

void CorrelationStrategy::screenPartWay()
{
    partWayJoined = true;
    if (!screenedPartWay) {
        screenedPartWay = screenNow();
        if (components.poseGridScreen)
            addPoseGridPeaks(*screenedPartWay);
        return;
    }
    // Found by an earlier run on these pictures, and counted in this one too.
    countEvaluations(screenedPartWay->evaluations);
    candidates.insert(candidates.end(), screenedPartWay->candidates.begin(), screenedPartWay->candidates.end());
}

bool CorrelationStrategy::answerSettled()
{
    if (!components.endWhenSure || candidates.empty())
        return false;
    // Nothing varies, so nothing is there to find: absent, whatever the populations do.
    if (chanceBackground().flat())
        return true;
    // Scored where its population searched, a candidate is only near its peak
    // at full resolution: the best at full resolution as it stands, and each
    // band's best few there (one for the answer, as many as the evidence for
    // the last instance reads), are followed down as they would be.
    std::vector<double> correlations;
    for (const Candidate &candidate : candidates)
        correlations.push_back(InvariantFitness::correlationOfFitness(candidate.fullResolutionFitness));
    const std::size_t perBand = instanceCount == 1 ? 1 : static_cast<std::size_t>(instanceCount) + CopiesBelow + 1;
    for (const std::size_t index : bestCandidates([perBand](const ScaleBand &) { return perBand; }))
        correlations[index] =
            std::max(correlations[index], InvariantFitness::correlationOfFitness(followedOnce(index).fitness));
    const std::vector<Presence> judged = judgedDistinctPeaks(correlations, instanceCount);
    if (instanceCount == 1)
        return judged.front().confidence >= SureConfidence || sureOnceFinished(std::move(correlations), judged.front());
    // Every instance asked for must be judged present: with fewer copies
    // than asked for, the populations search on, as one may reach a copy late.
    return static_cast<int>(judged.size()) == instanceCount
        && std::all_of(judged.begin(), judged.end(), [](const Presence &p) { return p.present; });
}

bool CorrelationStrategy::sureOnceFinished(std::vector<double> correlations, const Presence &unfinished)
{
    // A finished spot that made the answer sure ended the run, so every spot
    // finished so far stayed unsure.
    if (!components.matchBlur || !unfinished.present || spotsFinishedEarly.size() >= UnsureSpotsFinishedEarly)
        return false;
    // The answer judged: the best correlation, the first of equals.
    const auto best = static_cast<std::size_t>(std::max_element(correlations.begin(), correlations.end())
                                               - correlations.begin());
    const SearchAnswer &peak = followedOnce(best);
    auto spot = std::find_if(spotsFinishedEarly.begin(), spotsFinishedEarly.end(), [&](const FinishedSpot &tried) {
        return sameSpot(tried.followed.placement, peak.placement);
    });
    if (spot == spotsFinishedEarly.end())
        spot = spotsFinishedEarly.insert(spot, {peak, finished(peak)});
    correlations[best] =
        std::max(correlations[best], InvariantFitness::correlationOfFitness(spot->finished.answer.fitness));
    return judgedDistinctPeaks(correlations, 1).front().confidence >= SureConfidence;
}

const SearchAnswer &CorrelationStrategy::followedOnce(std::size_t index)
{
    Candidate &candidate = candidates[index];
    if (!candidate.followed)
        candidate.followed = followedDown(candidate.answer, candidate.level);
    return *candidate.followed;
}

std::vector<Presence> CorrelationStrategy::judgedDistinctPeaks(const std::vector<double> &correlations, int count)
{
    std::vector<std::size_t> bestFirst(candidates.size());
    std::iota(bestFirst.begin(), bestFirst.end(), 0);
    std::stable_sort(bestFirst.begin(), bestFirst.end(),
                     [&](std::size_t a, std::size_t b) { return correlations[a] > correlations[b]; });
    std::vector<ContinuousPlacement> placements;
    for (const std::size_t index : bestFirst)
        placements.push_back(candidates[index].answer.placement);
    // The evidence for the last reads the peaks down to CopiesBelow + 1 ranks below it.
    const DistinctPlacements distinct = SuppressOverlapping(placements, count, templateWidth, templateHeight,
                                                            static_cast<std::size_t>(count) + CopiesBelow + 1);
    std::vector<std::size_t> ranks = distinct.instances;
    ranks.insert(ranks.end(), distinct.elsewhere.begin(), distinct.elsewhere.end());
    std::vector<double> distinctPeaks;
    for (const std::size_t rank : ranks)
        distinctPeaks.push_back(correlations[bestFirst[rank]]);
    const ChanceBackground &chance = chanceBackground();
    std::vector<Presence> judged;
    for (std::size_t k = 0; k < distinct.instances.size(); ++k) {
        const ContinuousPlacement &placement = placements[distinct.instances[k]];
        judged.push_back(JudgePresence(
            EvidenceFor(distinctPeaks, k, shareOnFootprint(placement), chance, readShareAt(placement)), chance));
    }
    return judged;
}

std::size_t CorrelationStrategy::bestAtFullResolution() const
{
    const auto best = std::max_element(candidates.begin(), candidates.end(), [](const Candidate &a, const Candidate &b) {
        return a.fullResolutionFitness < b.fullResolutionFitness;
    });
    return static_cast<std::size_t>(best - candidates.begin());
}

std::vector<std::size_t> CorrelationStrategy::bestCandidates(
    const std::function<std::size_t(const ScaleBand &)> &perBand) const
{
    std::vector<std::size_t> bests;
    for (const ScaleBand &band : bands)
        for (const std::size_t index : bestOfBand(band, perBand(band)))
            if (std::find(bests.begin(), bests.end(), index) == bests.end())
                bests.push_back(index);
    if (const std::size_t best = bestAtFullResolution(); std::find(bests.begin(), bests.end(), best) == bests.end())
        bests.push_back(best);
    return bests;
}

long CorrelationStrategy::populationsOf(const ScaleBand &band) const
{
    return std::count_if(candidates.begin(), candidates.end(),
                         [&](const Candidate &c) { return !c.screened && c.level == band.level; });
}

std::vector<std::size_t> CorrelationStrategy::bestOfBand(const ScaleBand &band, std::size_t most) const
{
    // Fitnesses on the band's own level compare; the first of equals is the better.
    std::vector<std::size_t> onLevel;
    for (std::size_t index = 0; index < candidates.size(); ++index)
        if (candidates[index].level == band.level)
            onLevel.push_back(index);
    std::stable_sort(onLevel.begin(), onLevel.end(), [&](std::size_t a, std::size_t b) {
        return candidates[a].answer.fitness > candidates[b].answer.fitness;
    });
    std::vector<std::size_t> best;
    for (const std::size_t index : onLevel) {
        if (best.size() == most)
            break;
        if (std::none_of(best.begin(), best.end(), [&](std::size_t other) {
                return sameSpot(candidates[other].answer.placement, candidates[index].answer.placement);
            }))
            best.push_back(index);
    }
    return best;
}

SearchAnswer CorrelationStrategy::followedDown(const SearchAnswer &candidate, int level)
{
    if (level == 0)
        return candidate;
    // A refined candidate is at the top of its hill on the search level already.
    const RefineResult refined =
        pyramid.refineDown(candidate.placement, components.refine ? level - 1 : level, space.poses);
    countEvaluations(refined.evaluations);
    return answerOf(refined);
}

double CorrelationStrategy::shareOnFootprint(const ContinuousPlacement &placement) const
{
    long populations = 0;
    long on = 0;
    for (const Candidate &candidate : candidates) {
        if (candidate.screened)
            continue;
        ++populations;
        on += FootprintOverlap(candidate.answer.placement, placement, templateWidth, templateHeight)
            >= SameInstanceOverlap;
    }
    return populations > 0 ? static_cast<double>(on) / static_cast<double>(populations) : 0.0;
}

bool CorrelationStrategy::sameSpot(const ContinuousPlacement &a, const ContinuousPlacement &b) const
{
    // Equal shifts put equal centres in the same place.
    return std::hypot(a.x - b.x, a.y - b.y) < SameSpotShareOfSide * templateSide
        && std::abs(a.scale - b.scale) < SameSpotScale
        && std::abs(NormalisedAngle(a.angleDeg - b.angleDeg)) < SameSpotAngleDeg;
}

bool CorrelationStrategy::visitedOften(const ContinuousPlacement &placement) const
{
    int visits = 0;
    for (const Candidate &candidate : candidates) {
        const ContinuousPlacement &spot = candidate.answer.placement;
        const double reach = VisitedSpotShareOfSide * templateSide * spot.scale;
        const double dx = placement.x - spot.x;
        const double dy = placement.y - spot.y;
        // Asked at every evaluation: the square about the spot spares most
        // far spots the distance, which is never below either side.
        if (std::abs(dx) < reach && std::abs(dy) < reach && std::hypot(dx, dy) < reach
            && ++visits == VisitsBeforeLeftAlone)
            return true;
    }
    return false;
}

// Not counted as the search's evaluations, as the chance background below:
// it judges an answer and searches nothing.
double CorrelationStrategy::readShareAt(const ContinuousPlacement &placement)
{
    return components.cornerOcclusion ? pyramid.fitnessAt(0).read(placement).readShare : 1.0;
}

// Not counted as the search's evaluations: it judges the answer, searches
// nothing, and is measured once for every run on these pictures.
const ChanceBackground &CorrelationStrategy::chanceBackground()
{
    if (!background)
        background = MeasureChanceBackground(pyramid.fitnessAt(0), space.poses);
    return *background;
}
