// Whether a search says the template is there, on a small fixture of each
// kind: a template cut from the picture, one from another picture, a flat
// one, and one the picture holds twice. And what chance alone gives: the
// statistics the decision weighs an answer against.
#include "SearchEngine.h"

#include "ChanceBackgrounds.h"
#include "ChanceCorrelation.h"
#include "Footprint.h"
#include "PlacedPattern.h"

#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

namespace {

constexpr int PictureWidth = 200;
constexpr int PictureHeight = 150;
constexpr int Side = 24;

// Value noise: random gray levels on a grid of 4-pixel cells, bilinear in
// between, so that a placement a pixel off still correlates but nothing repeats.
GrayFunction valueNoise(std::uint32_t seed)
{
    constexpr int Cells = 80;
    auto levels = std::make_shared<std::vector<double>>(Cells * Cells);
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> gray(30.0, 220.0);
    for (double &level : *levels)
        level = gray(random);
    return [levels](double x, double y) {
        const double u = std::clamp(x / 4.0 + 1.0, 0.0, Cells - 1.001);
        const double v = std::clamp(y / 4.0 + 1.0, 0.0, Cells - 1.001);
        const int i = static_cast<int>(u);
        const int j = static_cast<int>(v);
        const double fu = u - i;
        const double fv = v - j;
        auto at = [&](int a, int b) { return (*levels)[static_cast<std::size_t>(b) * Cells + a]; };
        return (1 - fv) * ((1 - fu) * at(i, j) + fu * at(i + 1, j)) + fv * ((1 - fu) * at(i, j + 1) + fu * at(i + 1, j + 1));
    };
}

// The template point a placement puts on picture point (x, y).
std::pair<double, double> templatePointUnder(const ContinuousPlacement &p, double x, double y)
{
    const double a = p.angleDeg * std::numbers::pi / 180.0;
    const double centre = Side / 2.0;
    const double dx = (x - p.x - centre) / p.scale;
    const double dy = (y - p.y - centre) / p.scale;
    return {centre + std::cos(a) * dx + std::sin(a) * dy, centre - std::sin(a) * dx + std::cos(a) * dy};
}

const ContinuousPlacement First{40.3, 30.6, 1.3, 6.0};
const ContinuousPlacement Second{130.7, 90.2, 1.1, -9.0};
const ContinuousPlacement Third{120.4, 20.8, 1.6, 12.0};

// The picture f, with what First sees of it copied over each of `copies`' footprints.
GrayFunction withCopies(const GrayFunction &f, std::vector<ContinuousPlacement> copies)
{
    return [f, copies](double x, double y) {
        const auto over = std::find_if(copies.begin(), copies.end(), [&](const ContinuousPlacement &copy) {
            const auto [c, r] = templatePointUnder(copy, x, y);
            return c >= 0 && r >= 0 && c <= Side && r <= Side;
        });
        if (over == copies.end())
            return f(x, y);
        const auto [c, r] = templatePointUnder(*over, x, y);
        const double a = First.angleDeg * std::numbers::pi / 180.0;
        const double centre = Side / 2.0;
        const double dx = c - centre;
        const double dy = r - centre;
        return f(centre + First.scale * (std::cos(a) * dx - std::sin(a) * dy) + First.x,
                 centre + First.scale * (std::sin(a) * dx + std::cos(a) * dy) + First.y);
    };
}

struct RobustRun {
    SearchOutcome outcome;
    int restartsAllowed = 0;
    std::int64_t evaluations = 0;
    std::vector<SearchAnswer> instances;
};

RobustRun robustRun(const QImage &picture, const QImage &templ, SearchRequest request, bool ringScreen = true)
{
    SearchEngine search;
    search.setPictures(picture, templ);
    request.robust = true;
    SearchConfiguration configuration = resolveSearch(request, picture.width(), picture.height()).configuration;
    configuration.correlation.ringScreen = ringScreen;
    search.configure(configuration);
    search.reseedAsNew(1);
    search.start(configuration.run.populationSize);
    struct Quiet : SearchObserver {
        bool afterGeneration(int, bool, const TPopulation &) override { return true; }
    } quiet;
    RobustRun run;
    run.outcome = search.run(configuration.run, quiet);
    run.restartsAllowed = configuration.restarts;
    run.evaluations = search.evaluations();
    run.instances = search.instances();
    return run;
}

std::vector<SearchAnswer> robustInstances(const QImage &picture, const QImage &templ, int instances)
{
    SearchRequest request;
    request.instances = instances;
    return robustRun(picture, templ, request).instances;
}

bool near(const ContinuousPlacement &found, const ContinuousPlacement &truth)
{
    return std::hypot(found.x - truth.x, found.y - truth.y) < 1.5 && std::abs(found.scale - truth.scale) < 0.05
        && std::abs(found.angleDeg - truth.angleDeg) < 1.5;
}

class PresenceDecision : public testing::Test {
protected:
    const GrayFunction picture = valueNoise(7);
    const QImage pictureImage = grayImage(PictureWidth, PictureHeight, picture);
};

TEST_F(PresenceDecision, ATemplateCutFromThePictureIsPresentAndSure)
{
    const std::vector<SearchAnswer> found = robustInstances(pictureImage, placedTemplate(Side, First, picture), 1);
    ASSERT_EQ(found.size(), 1u);
    ASSERT_TRUE(found[0].presence);
    EXPECT_TRUE(near(found[0].placement, First));
    EXPECT_TRUE(found[0].presence->present);
    EXPECT_GT(found[0].presence->confidence, 0.9);
}

TEST_F(PresenceDecision, ATemplateFromAnotherPictureIsAbsent)
{
    const std::vector<SearchAnswer> found =
        robustInstances(pictureImage, placedTemplate(Side, First, valueNoise(8)), 1);
    ASSERT_TRUE(found[0].presence);
    EXPECT_FALSE(found[0].presence->present);
    EXPECT_LT(found[0].presence->confidence, 0.5);
}

// A run ends at a stall once the model is sure of the best answer so far,
// or judges present every instance asked for: more populations would not
// change them. An answer it doubts, a request for every restart, and more
// instances asked for than there are copies all keep every population.
TEST_F(PresenceDecision, ASureAnswerEndsTheRestartsEarlyAndOnlyThen)
{
    const QImage cut = placedTemplate(Side, First, picture);
    const QImage other = placedTemplate(Side, First, valueNoise(8));
    const QImage twice = grayImage(PictureWidth, PictureHeight, withCopies(picture, {Second}));
    SearchRequest allRestarts;
    allRestarts.allRestarts = true;
    SearchRequest twoInstances;
    twoInstances.instances = 2;
    SearchRequest threeInstances;
    threeInstances.instances = 3;
    const RobustRun sure = robustRun(pictureImage, cut, {});
    const RobustRun every = robustRun(pictureImage, cut, allRestarts);
    const RobustRun bothCopies = robustRun(twice, cut, twoInstances);
    for (const RobustRun *run : {&sure, &bothCopies}) {
        EXPECT_LT(run->outcome.restartsRun, run->restartsAllowed);
        EXPECT_TRUE(run->outcome.answerSettled);
    }
    EXPECT_LT(sure.evaluations, every.evaluations);
    for (const RobustRun *run : {&sure, &every}) {
        EXPECT_TRUE(near(run->instances.front().placement, First));
        EXPECT_GT(run->instances.front().presence->confidence, 0.99);
    }
    ASSERT_EQ(bothCopies.instances.size(), 2u);
    for (const SearchAnswer &copy : bothCopies.instances) {
        EXPECT_TRUE(near(copy.placement, First) || near(copy.placement, Second));
        EXPECT_TRUE(copy.presence->present);
    }
    const struct {
        const char *name;
        RobustRun run;
    } keepEveryPopulation[] = {{"every restart asked for", every},
                               {"a template from another picture", robustRun(pictureImage, other, {})},
                               {"three copies asked for, two there", robustRun(twice, cut, threeInstances)}};
    for (const auto &[name, run] : keepEveryPopulation) {
        EXPECT_EQ(run.outcome.restartsRun, run.restartsAllowed) << name;
        EXPECT_TRUE(run.outcome.stalled) << name;
    }
}

// Nothing in a flat template can be matched, so the answer is settled
// (absent) as soon as there is one: more populations would find no more.
TEST_F(PresenceDecision, AFlatTemplateIsAbsentAtOnce)
{
    const QImage flat = grayImage(Side, Side, [](double, double) { return 128.0; });
    const RobustRun run = robustRun(pictureImage, flat, {});
    ASSERT_TRUE(run.instances[0].presence);
    EXPECT_FALSE(run.instances[0].presence->present);
    EXPECT_EQ(run.instances[0].presence->confidence, 0.0);
    // The first population's answer is judged at the next stall.
    EXPECT_EQ(run.outcome.restartsRun, 1);
    EXPECT_TRUE(run.outcome.answerSettled);
}

TEST_F(PresenceDecision, ATemplateThereTwiceGivesTwoPresentInstancesAndNoThird)
{
    const GrayFunction twice = withCopies(picture, {Second});
    const std::vector<SearchAnswer> found =
        robustInstances(grayImage(PictureWidth, PictureHeight, twice), placedTemplate(Side, First, picture), 3);
    ASSERT_GE(found.size(), 2u);
    const bool firstThenSecond = near(found[0].placement, First) && near(found[1].placement, Second);
    const bool secondThenFirst = near(found[0].placement, Second) && near(found[1].placement, First);
    EXPECT_TRUE(firstThenSecond || secondThenFirst);
    EXPECT_TRUE(found[0].presence->present);
    EXPECT_TRUE(found[1].presence->present);
    for (std::size_t i = 2; i < found.size(); ++i)
        EXPECT_FALSE(found[i].presence->present) << "instance " << i + 1;
    // Sorted by score after the answer, which stays first.
    for (std::size_t i = 2; i < found.size(); ++i)
        EXPECT_LE(found[i].fitness, found[i - 1].fitness);
}

// Each copy found, placed and judged present, whatever its pose.
TEST_F(PresenceDecision, EveryCopyOfATemplateThereThreeTimesIsFound)
{
    const GrayFunction thrice = withCopies(picture, {Second, Third});
    const std::vector<SearchAnswer> found =
        robustInstances(grayImage(PictureWidth, PictureHeight, thrice), placedTemplate(Side, First, picture), 4);
    for (const ContinuousPlacement &copy : {First, Second, Third}) {
        const bool placed = std::any_of(found.begin(), found.end(), [&](const SearchAnswer &instance) {
            return near(instance.placement, copy) && instance.presence->present;
        });
        EXPECT_TRUE(placed) << "the copy at " << copy.x << ", " << copy.y;
    }
}

// Looking for several copies, the screen of ring profiles runs whatever the
// range of angles: its spots, refined, reach copies where no population
// ended. With a single population, the screen adds a copy.
TEST_F(PresenceDecision, LookingForSeveralCopiesTheScreenReachesCopiesNoPopulationVisited)
{
    const QImage thrice = grayImage(PictureWidth, PictureHeight, withCopies(picture, {Second, Third}));
    const QImage templ = placedTemplate(Side, First, picture);
    SearchRequest onePopulation;
    onePopulation.instances = 3;
    onePopulation.restarts = 0;
    const auto copiesFound = [](const RobustRun &run) {
        int found = 0;
        for (const ContinuousPlacement &copy : {First, Second, Third})
            found += std::any_of(run.instances.begin(), run.instances.end(), [&](const SearchAnswer &instance) {
                return near(instance.placement, copy) && instance.presence->present;
            });
        return found;
    };
    const RobustRun screened = robustRun(thrice, templ, onePopulation);
    const RobustRun populationsAlone = robustRun(thrice, templ, onePopulation, false);
    EXPECT_GT(copiesFound(screened), copiesFound(populationsAlone));
}

// The same correlation means more from a template with more to match, and a
// higher correlation more than a lower one; a peak that stands alone more
// than one with a rival close below.
TEST(PresenceModel, ConfidenceRisesWithEachPieceOfEvidence)
{
    struct Case {
        const char *name;
        double independentPixels;
        std::vector<double> peaks;
    };
    // Peaks that fall gradually: nothing stands out above chance's.
    const Case weaker{"an answer with rivals close below", 30.0, {0.95, 0.945, 0.94, 0.935, 0.93}};
    const Case stronger[] = {
        {"a higher correlation", 30.0, {0.99, 0.985, 0.98, 0.975, 0.97}},
        {"a template holding more", 120.0, {0.95, 0.945, 0.94, 0.935, 0.93}},
        {"no rival close below", 30.0, {0.95, 0.6, 0.59}},
    };
    const ChanceBackground weakBackground = backgroundOf(weaker.independentPixels);
    const Presence weak = JudgePresence(EvidenceFor(weaker.peaks, 0, 0.5, weakBackground), weakBackground);
    EXPECT_NEAR(weak.evidence.logCorrelationZ, std::log(FisherZ(0.95)), 1e-12);
    for (const Case &c : stronger) {
        const ChanceBackground background = backgroundOf(c.independentPixels);
        const Presence strong = JudgePresence(EvidenceFor(c.peaks, 0, 0.5, background), background);
        EXPECT_GT(strong.confidence, weak.confidence) << c.name;
        EXPECT_EQ(strong.present, strong.confidence >= 0.5) << c.name;
    }
}

// With a corner left out (occlusion tolerated) the correlation is the rest's
// less a penalty: judged, the penalty goes and the information is the
// rest's, so a rest that fits all but perfectly is believed over the same
// correlation read whole.
TEST(PresenceModel, ACornerLeftOutIsJudgedOnTheRestOfTheTemplate)
{
    const ChanceBackground background = backgroundOf(60.0);
    const std::vector<double> peaks{1.0 - OccludedCornerPenalty, 0.8, 0.79};
    const Presence whole = JudgePresence(EvidenceFor(peaks, 0, 0.5, background), background);
    const Presence rest = JudgePresence(EvidenceFor(peaks, 0, 0.5, background, 0.64), background);
    EXPECT_NEAR(rest.evidence.logCorrelationZ, std::log(FisherZ(1.0)), 1e-12);
    EXPECT_NEAR(rest.evidence.templateInformation, std::log10(60.0 * 0.64), 1e-12);
    EXPECT_EQ(rest.evidence.margin, whole.evidence.margin);
    EXPECT_GT(rest.confidence, 0.99);
    EXPECT_LT(whole.confidence, 0.9);
}

TEST(PresenceModel, ANegativeCorrelationIsNoEvidenceAndAFlatBackgroundJudgesNothing)
{
    const ChanceBackground background = backgroundOf(300.0);
    const Presence negative = JudgePresence(EvidenceFor({-0.2, -0.3}, 0, 1.0, background), background);
    EXPECT_EQ(negative.evidence.logCorrelationZ, std::log(MinimalZ));
    EXPECT_FALSE(negative.present);
    EXPECT_LT(negative.confidence, 1e-6);

    ChanceBackground flat = background;
    flat.scores.sdZ = 0.0;
    const Presence judged = JudgePresence(EvidenceFor({0.999}, 0, 1.0, flat), flat);
    EXPECT_FALSE(judged.present);
    EXPECT_EQ(judged.confidence, 0.0);
}

TEST(ChanceCorrelation, SpreadsLikeIndependentPixelsAndKnowsAFlatTemplate)
{
    const GrayFunction f = valueNoise(3);
    InvariantFitness fitness(grayImage(PictureWidth, PictureHeight, f), placedTemplate(Side, First, valueNoise(4)));
    const ChanceScores chance = SampleChanceScores(fitness, 256);
    EXPECT_EQ(chance.placements, 256);
    EXPECT_NEAR(chance.meanZ, 0.0, 0.05) << "unrelated noise correlates by chance only";
    // 576 pixels in 4-pixel cells hold about 36 independent values: z spreads as about 1 / sqrt(36 - 3).
    EXPECT_GT(chance.sdZ, 0.08);
    EXPECT_LT(chance.sdZ, 0.4);
    EXPECT_EQ(SampleChanceScores(fitness, 256).sdZ, chance.sdZ) << "no generator: the same figures every time";

    const TemplateInformation noise = TemplateInformationOf(fitness);
    EXPECT_GT(noise.correlationLength, 1.0);
    EXPECT_LT(noise.correlationLength, 8.0);
    InvariantFitness flat(grayImage(PictureWidth, PictureHeight, f), grayImage(Side, Side, [](double, double) { return 9.0; }));
    EXPECT_EQ(TemplateInformationOf(flat).independentPixels, 0.0);
    // A lone bright corner on black: sharp, but its detail sits in a few pixels.
    InvariantFitness corner(grayImage(PictureWidth, PictureHeight, f),
                            grayImage(Side, Side, [](double x, double y) { return x >= 20 && y >= 20 ? 250.0 : 5.0; }));
    EXPECT_LT(TemplateInformationOf(corner).independentPixels, noise.independentPixels / 4);
}

} // namespace
