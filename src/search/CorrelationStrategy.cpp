#include "CorrelationStrategy.h"

#include "ClippedPixels.h"
#include "PlacedGenoType.h"
#include "PoseGridScreen.h"
#include "RingProfileScreen.h"
#include "RobustTuning.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <utility>

namespace {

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
                              components.cornerOcclusion, configuration.poses.scaleMin,
                              components.colour ? CorrelatedChannels::Colour : CorrelatedChannels::Gray);
}

CorrelationStrategy::CorrelationStrategy(const SearchConfiguration &configuration, const QImage &picture,
                                         const QImage &templ)
    : CorrelationStrategy(configuration, correlationPyramidFor(configuration, picture, templ))
{
}

namespace {

ScreenSchedule::When screenTime(const SearchConfiguration &configuration)
{
    const PoseRange &poses = configuration.poses;
    if (!configuration.correlation.ringScreen)
        return ScreenSchedule::When::Never;
    if (poses.angleMaxDeg - poses.angleMinDeg > ScreenedAngleSpanDeg || configuration.instances > 1)
        return ScreenSchedule::When::AtStart;
    // A run without restarts has no part way.
    return configuration.restarts > 0 ? ScreenSchedule::When::PartWay : ScreenSchedule::When::Never;
}

ScreenSchedule::When poseGridTime(const SearchConfiguration &configuration)
{
    return configuration.correlation.poseGridScreen ? screenTime(configuration) : ScreenSchedule::When::Never;
}

// The populations after which the screen joins part way: the first count
// that reaches a third of the restarts.
long partWayPopulations(int restarts)
{
    return (restarts + RestartsOverScreenedPartWay - 1) / RestartsOverScreenedPartWay;
}

} // namespace

CorrelationStrategy::CorrelationStrategy(const SearchConfiguration &configuration, CorrelationPyramid levels)
    : components(configuration.correlation)
    , instanceCount(std::max(1, configuration.instances))
    , templ{levels.fitnessAt(0).templateWidth(), levels.fitnessAt(0).templateHeight()}
    , pyramid(std::move(levels))
    , pool(templ)
    , screens(screenTime(configuration), partWayPopulations(configuration.restarts))
    , poseGrid(poseGridTime(configuration), partWayPopulations(configuration.restarts))
    , finisher(components, instanceCount, templ, configuration.poses)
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
        components.pyramid ? levelOfFactor(CoarsestFactor(templ.width, templ.height, poses.scaleMin)) : 0;
    auto band = [this, &poses](PoseRange bandPoses, int level) {
        // A band's share of the populations is its share of the scales, as
        // an undivided search would spread them: the scales below 1 are no likelier.
        ScaleBand made{space, level, (bandPoses.scaleMax - bandPoses.scaleMin) / (poses.scaleMax - poses.scaleMin)};
        made.space.poses = bandPoses;
        made.space.score = [this, level](const ContinuousPlacement &p) {
            if (instanceCount > 1 && pool.visitedOften(p))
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
    join(screens.due(pool.populations(), [this] { return screenNow(); }));
    join(poseGrid.due(pool.populations(), [this] { return poseGridNow(); }));
    return FineGenoTypeClass(bandFurthestBehind().space);
}

const CorrelationStrategy::ScaleBand &CorrelationStrategy::bandFurthestBehind() const
{
    const double populations = static_cast<double>(pool.populations() + 1);
    std::size_t furthest = 0;
    double mostBehind = -1.0;
    for (std::size_t b = 0; b < bands.size(); ++b) {
        const double behind = bands[b].share * populations - static_cast<double>(pool.populationsOn(bands[b].level));
        if (behind > mostBehind) {
            mostBehind = behind;
            furthest = b;
        }
    }
    return bands[furthest];
}

const CorrelationStrategy::ScaleBand &CorrelationStrategy::bandOf(const TGenoType &elite) const
{
    const FinePlacementSpace *searched = &dynamic_cast<const FinePlacementGenome &>(elite).space();
    const auto band = std::find_if(bands.begin(), bands.end(), [&](const ScaleBand &b) { return &b.space == searched; });
    return band != bands.end() ? *band : bands.front();
}

std::vector<int> CorrelationStrategy::bandLevels() const
{
    std::vector<int> levels;
    for (const ScaleBand &band : bands)
        levels.push_back(band.level);
    return levels;
}

SearchAnswer CorrelationStrategy::answerOf(const RefineResult &result)
{
    return {result.placement, InvariantFitness::fitnessOf(result.correlation), FitnessMeasure::Correlation, std::nullopt};
}

void CorrelationStrategy::resetEvaluations()
{
    MatchingStrategy::resetEvaluations();
    screens.newCount();
    poseGrid.newCount();
}

void CorrelationStrategy::watchStop(StopRequest request)
{
    MatchingStrategy::watchStop(request);
    finisher.watchStop(request);
}

void CorrelationStrategy::forget()
{
    // The screen's candidates stay: every run on these pictures would find the same.
    std::vector<Candidate> first = screens.firstCandidates();
    const std::vector<Candidate> gridPeaks = poseGrid.firstCandidates();
    first.insert(first.end(), gridPeaks.begin(), gridPeaks.end());
    pool.reset(std::move(first));
    screens.newRun();
    poseGrid.newRun();
    found.clear();
    finisher.forget();
}

bool CorrelationStrategy::confirmGoal(const TGenoType &elite, double stopFitness)
{
    const int level = bandOf(elite).level;
    if (level == 0)
        return true;
    const RefineResult refined = pyramid.refineDown(PlacementOf(elite), level, space.poses, stop);
    countEvaluations(refined.evaluations);
    const SearchAnswer confirmed = answerOf(refined);
    if (confirmed.fitness < stopFitness)
        return false;
    pool.reachedGoal(confirmed);
    return true;
}

SearchAnswer CorrelationStrategy::noteCandidate(const TGenoType &elite)
{
    std::int64_t cost = 0;
    const Candidate &noted = pool.add(candidateOn(
        {PlacementOf(elite), elite.Fitness(), FitnessMeasure::Correlation, std::nullopt}, bandOf(elite).level, false,
        cost));
    countEvaluations(cost);
    SearchAnswer candidate = noted.answer;
    candidate.fitness = noted.fullResolutionFitness;
    return candidate;
}

Candidate CorrelationStrategy::candidateOn(SearchAnswer found, int level, bool screened, std::int64_t &cost)
{
    if (components.refine) {
        const RefineResult result = refinePlacement(pyramid.fitnessAt(level), pyramid.toLevel(found.placement, level),
                                                    RefineOptions{.poses = space.poses, .stop = stop});
        cost += result.evaluations;
        found = answerOf(result);
        found.placement = pyramid.toFull(result.placement, level);
    }
    Candidate made{found, level, found.fitness, screened, std::nullopt};
    // One score of the full-resolution level, which only reads the pyramid:
    // the candidate stays as scored on the shrunk pictures, and only the
    // followed ones are refined down when the run finishes.
    if (level != 0)
        made.fullResolutionFitness = InvariantFitness::fitnessOf(pyramid.correlation(0, found.placement));
    return made;
}

Screened CorrelationStrategy::screenNow()
{
    Screened screened;
    for (const ScaleBand &band : bands) {
        const RingScreen screen =
            ScreenByRingProfiles(pyramid, band.level, band.space.poses, ScreenedPerBand, {.stop = stop});
        screened.evaluations += screen.evaluations;
        for (const ScreenedPlacement &placement : screen.placements)
            screened.candidates.push_back(candidateOn({placement.placement,
                                                       InvariantFitness::fitnessOf(placement.correlation),
                                                       FitnessMeasure::Correlation, std::nullopt},
                                                      band.level, true, screened.evaluations));
    }
    screened.cutShort = stop.requested();
    return screened;
}

Screened CorrelationStrategy::poseGridNow()
{
    Screened screened;
    for (const PoseGridPeak &peak : ScreenPoseGrid(pyramid.fitnessAt(0), space.poses, RobustPoseGrid).peaks) {
        const auto band = std::find_if(bands.begin(), bands.end(), [&](const ScaleBand &b) {
            return peak.placement.scale <= b.space.poses.scaleMax;
        });
        const int level = (band == bands.end() ? bands.back() : *band).level;
        screened.candidates.push_back(candidateOn({peak.placement, InvariantFitness::fitnessOf(peak.correlation),
                                                   FitnessMeasure::Correlation, std::nullopt},
                                                  level, true, screened.evaluations));
    }
    return screened;
}

void CorrelationStrategy::join(const Screened &screened)
{
    countEvaluations(screened.evaluations);
    pool.add(screened.candidates);
}

bool CorrelationStrategy::answerSettled()
{
    if (!components.endWhenSure || pool.empty() || stop.requested())
        return false;
    std::vector<EarlyEndCandidate> table = earlyEndTable();
    // Judged on candidates a stop cut short, it could settle wrongly.
    if (stop.requested())
        return false;
    const auto readShare = [this](const ContinuousPlacement &p) { return readShareAt(p); };
    const EarlyEndVerdict verdict =
        JudgeEarlyEnd(table, {instanceCount, templ}, chanceBackground(), readShare);
    return verdict.settled || (verdict.presentNotSure && sureOnceFinished(std::move(table), verdict.best));
}

std::vector<EarlyEndCandidate> CorrelationStrategy::earlyEndTable()
{
    std::vector<EarlyEndCandidate> table;
    for (const Candidate &candidate : pool.all())
        table.push_back({candidate.answer.placement,
                         InvariantFitness::correlationOfFitness(candidate.fullResolutionFitness), candidate.screened});
    // Following down costs evaluations; on a flat background the rule settles without them.
    if (chanceBackground().flat())
        return table;
    // Scored where its population searched, a candidate is only near its peak
    // at full resolution: the best at full resolution as it stands, and each
    // band's best few there (one for the answer, as many as the evidence for
    // the last instance reads), are followed down as they would be.
    const std::size_t perBand = instanceCount == 1 ? 1 : static_cast<std::size_t>(instanceCount) + CopiesBelow + 1;
    for (const std::size_t index : pool.worthFollowing(bandLevels(), [perBand](int) { return perBand; }))
        table[index].correlation =
            std::max(table[index].correlation, InvariantFitness::correlationOfFitness(followedOnce(index).fitness));
    return table;
}

bool CorrelationStrategy::sureOnceFinished(std::vector<EarlyEndCandidate> table, std::size_t best)
{
    if (!finisher.finishesEarly())
        return false;
    std::int64_t cost = 0;
    const std::optional<SearchAnswer> finished = finisher.finishedEarly(pyramid.fitnessAt(0), followedOnce(best), cost);
    countEvaluations(cost);
    if (!finished)
        return false;
    table[best].correlation =
        std::max(table[best].correlation, InvariantFitness::correlationOfFitness(finished->fitness));
    const auto readShare = [this](const ContinuousPlacement &p) { return readShareAt(p); };
    return JudgeEarlyEnd(table, {instanceCount, templ}, chanceBackground(), readShare).settled;
}

const SearchAnswer &CorrelationStrategy::followedOnce(std::size_t index)
{
    Candidate &candidate = pool[index];
    // Once stopped, as it was scored at full resolution.
    if (!candidate.followed && stop.requested())
        candidate.followed = SearchAnswer{candidate.answer.placement, candidate.fullResolutionFitness,
                                          FitnessMeasure::Correlation, std::nullopt};
    if (!candidate.followed)
        candidate.followed = followedDown(candidate.answer, candidate.level);
    return *candidate.followed;
}

SearchAnswer CorrelationStrategy::followedDown(const SearchAnswer &candidate, int level)
{
    if (level == 0)
        return candidate;
    // A refined candidate is at the top of its hill on the search level already.
    const RefineResult refined =
        pyramid.refineDown(candidate.placement, components.refine ? level - 1 : level, space.poses, stop);
    countEvaluations(refined.evaluations);
    return answerOf(refined);
}

SearchAnswer CorrelationStrategy::finish()
{
    // The earliest of equally good candidates wins.
    pool.sortBestFirst();
    // The coarsest band is the last; when it searched full resolution, every band did.
    const bool followsDown = bands.back().level != 0;
    const std::vector<SearchAnswer> peaks = followsDown ? peaksDown() : pool.answers();
    const std::vector<ContinuousPlacement> bests = followsDown ? levelBests() : std::vector<ContinuousPlacement>{};
    std::int64_t cost = 0;
    const auto judge = [this](const std::vector<double> &distinctPeaks, std::size_t rank,
                              const ContinuousPlacement &placement) { return judgedAt(distinctPeaks, rank, placement); };
    found = finisher.instances(pyramid.fitnessAt(0), peaks, bests, judge, cost);
    countEvaluations(cost);
    return found.front();
}

std::vector<SearchAnswer> CorrelationStrategy::peaksDown()
{
    std::vector<SearchAnswer> peaks;
    if (pool.goalReached())
        peaks.push_back(*pool.goalReached());
    // Each band's best, as their fitnesses on different levels do not compare,
    // and the best at full resolution, which the early end judged too.
    const auto perBand = [this](int level) {
        return static_cast<std::size_t>(
            std::max<long>({1, components.candidates, pool.populationsOn(level) / PopulationsPerFollowedCandidate}));
    };
    for (const std::size_t index : pool.worthFollowing(bandLevels(), perBand))
        peaks.push_back(followedOnce(index));
    // The first of equally good peaks, as the goal's before the others, stays first.
    std::stable_sort(peaks.begin(), peaks.end(),
                     [](const SearchAnswer &a, const SearchAnswer &b) { return a.fitness > b.fitness; });
    return peaks;
}

std::vector<ContinuousPlacement> CorrelationStrategy::levelBests()
{
    std::vector<ContinuousPlacement> bests;
    if (!components.finish.levelBests)
        return bests;
    for (const ScaleBand &band : bands)
        for (const std::size_t index : pool.bestOnLevel(band.level, LevelBestsFinished))
            bests.push_back(followedOnce(index).placement);
    return bests;
}

std::optional<Presence> CorrelationStrategy::judgedAt(const std::vector<double> &distinctPeaks, std::size_t rank,
                                                      const ContinuousPlacement &placement)
{
    const ChanceBackground &chance = chanceBackground();
    // Stopped before chance was measured: nothing to judge presence by.
    if (chance.cutShort)
        return std::nullopt;
    return JudgePresence(
        EvidenceFor(distinctPeaks, rank, pool.shareOnFootprint(placement), chance, readShareAt(placement)), chance);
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
    // One cut short by a stop serves the run it ends, and is measured again for the next.
    if (!background || (background->cutShort && !stop.requested()))
        background = MeasureChanceBackground(pyramid.fitnessAt(0), space.poses, stop);
    return *background;
}
