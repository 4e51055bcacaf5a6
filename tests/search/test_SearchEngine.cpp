// The search engine: its one run loop ends where a run must end, an engine
// searches exactly as the process-wide module interfaces do, the matching
// strategies finish the answer their configuration asks for, and engines on
// several threads give what they give one at a time.
#include "SearchEngine.h"

#include "ImgHolder.h"
#include "PlacedGenoType.h"
#include "PlacementGenome.h"
#include "PlacedPattern.h"
#include "PopulationState.h"
#include "PreparedPictures.h"
#include "StoredPictures.h"
#include "TraceWriter.h"

#include <QImage>
#include <QString>

#include <gtest/gtest.h>

#include <memory>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

// Seeds of the stored pictures, found by running them: with 50 individuals
// QuickGoalSeed first reaches the goal in its 31st generation.
constexpr std::uint32_t QuickGoalSeed = 28;
constexpr int QuickGoalGenerations = 31;
constexpr std::uint32_t SlowSeed = 26;

// Records each generation; ends the run when `goOn` says so.
class RecordingObserver : public SearchObserver {
public:
    std::function<bool(int generation)> goOn = [](int) { return true; };
    std::function<void(SearchSettings &)> adjust;
    std::vector<int> generations;
    std::vector<bool> goals;
    std::vector<RestartNote> restarts;
    // The generations run before each restart.
    std::vector<std::size_t> generationsAtRestart;

    void beforeGeneration(SearchSettings &settings) override
    {
        if (adjust)
            adjust(settings);
    }

    bool afterGeneration(int generation, bool goalReached, const TPopulation &) override
    {
        generations.push_back(generation);
        goals.push_back(goalReached);
        return goOn(generation);
    }

    void afterRestart(const RestartNote &note) override
    {
        restarts.push_back(note);
        generationsAtRestart.push_back(generations.size());
    }
};

// The correlation with the fine genome, optionally refined and restarted.
SearchConfiguration correlationSearch(int bits, bool refine, int restarts = 0)
{
    SearchConfiguration configuration;
    configuration.bitsPerCoordinate = bits;
    configuration.measure = FitnessMeasure::Correlation;
    configuration.correlation.mask = refine;
    configuration.correlation.refine = refine;
    configuration.restarts = restarts;
    return configuration;
}

void startStoredSearch(SearchEngine &search, std::uint32_t seed, int populationSize = 50)
{
    search.setPictures(StoredPicture(), StoredTemplate());
    search.seed(seed);
    search.start(populationSize);
}

SearchSettings generations(int count)
{
    SearchSettings settings;
    settings.generations = count;
    return settings;
}

TEST(SearchEngineRun, EndsAtTheGenerationLimit)
{
    SearchEngine search;
    startStoredSearch(search, SlowSeed);
    RecordingObserver observer;
    const SearchOutcome outcome = search.run(generations(7), observer);
    EXPECT_EQ(outcome.generationsRun, 7);
    EXPECT_FALSE(outcome.goalReached);
    EXPECT_FALSE(outcome.stopped);
    EXPECT_EQ(observer.generations, (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
}

TEST(SearchEngineRun, EndsAtTheGoalAndReportsThatGeneration)
{
    SearchEngine search;
    startStoredSearch(search, QuickGoalSeed);
    RecordingObserver observer;
    const SearchOutcome outcome = search.run(generations(300), observer);
    EXPECT_EQ(outcome.generationsRun, QuickGoalGenerations);
    EXPECT_TRUE(outcome.goalReached);
    EXPECT_FALSE(outcome.stopped);
    ASSERT_EQ(observer.goals.size(), static_cast<std::size_t>(QuickGoalGenerations));
    EXPECT_TRUE(observer.goals.back());
    EXPECT_GE(search.population().Elite().Fitness(), StopFitness);

    // From a population at the goal a run still makes one generation.
    RecordingObserver again;
    const SearchOutcome second = search.run(generations(300), again);
    EXPECT_EQ(second.generationsRun, 1);
    EXPECT_TRUE(second.goalReached);
}

TEST(SearchEngineRun, TakesTheLimitAndRatesAnewBeforeEveryGeneration)
{
    SearchEngine adjusted;
    startStoredSearch(adjusted, SlowSeed);
    RecordingObserver observer;
    // After three generations the limit falls to four and the mutation rate rises.
    observer.adjust = [&](SearchSettings &settings) {
        if (observer.generations.size() >= 3) {
            settings.generations = 4;
            settings.mutationRate = 0.05;
        }
    };
    EXPECT_EQ(adjusted.run(generations(300), observer).generationsRun, 4);

    SearchEngine stepped;
    startStoredSearch(stepped, SlowSeed);
    for (int i = 0; i < 3; ++i)
        stepped.step(0.8, 0.01);
    stepped.step(0.8, 0.05);
    EXPECT_EQ(differenceBetween(stateOf(adjusted.population()), stateOf(stepped.population())), "");
}

TEST(SearchEngineRun, StopsAfterTheCurrentGenerationWhenAskedOrWhenTheObserverSaysSo)
{
    struct Case {
        const char *name;
        bool byRequest;
    };
    for (const Case c : {Case{"request", true}, Case{"observer", false}}) {
        SCOPED_TRACE(c.name);
        SearchEngine search;
        startStoredSearch(search, SlowSeed);
        RecordingObserver observer;
        observer.goOn = [&](int generation) {
            if (generation == 3 && c.byRequest)
                search.requestStop();
            return c.byRequest || generation < 3;
        };
        const SearchOutcome outcome = search.run(generations(300), observer);
        EXPECT_EQ(outcome.generationsRun, 3);
        EXPECT_TRUE(outcome.stopped);

        // A new run forgets the request.
        RecordingObserver next;
        EXPECT_EQ(search.run(generations(2), next).generationsRun, 2);
    }
}

TEST(SearchEngineRun, EndsAtItsOwnStopFitnessAndTheDefaultIsTheFixedGoal)
{
    // A lower goal ends the run no later, at the first generation whose elite reaches it.
    SearchEngine search;
    startStoredSearch(search, QuickGoalSeed);
    RecordingObserver observer;
    SearchSettings lower = generations(300);
    lower.stopFitness = 0.9;
    std::vector<double> elites;
    observer.goOn = [&](int) {
        elites.push_back(search.population().Elite().Fitness());
        return true;
    };
    const SearchOutcome outcome = search.run(lower, observer);
    ASSERT_TRUE(outcome.goalReached);
    EXPECT_LE(outcome.generationsRun, QuickGoalGenerations);
    EXPECT_GE(elites.back(), 0.9);
    for (std::size_t i = 0; i + 1 < elites.size(); ++i)
        EXPECT_LT(elites[i], 0.9) << "generation " << i + 1;
    EXPECT_EQ(DefaultSearchSettings.stopFitness, StopFitness);
    EXPECT_EQ(DefaultSearchSettings.stallGenerations, 0);
}

TEST(SearchEngineRun, ReseededAsNewAReusedEngineRepeatsANewEnginesRun)
{
    // A plain seed() keeps the gene length of the last run, so a reused
    // engine's population differs from a new engine's; reseedAsNew() does not.
    SearchEngine reused;
    startStoredSearch(reused, SlowSeed, 20);
    reused.run(generations(5), *std::make_unique<RecordingObserver>());
    SearchEngine fresh;
    startStoredSearch(fresh, QuickGoalSeed, 30);
    reused.seed(QuickGoalSeed);
    reused.start(30);
    EXPECT_NE(differenceBetween(stateOf(reused.population()), stateOf(fresh.population())), "");
    reused.reseedAsNew(QuickGoalSeed);
    reused.start(30);
    EXPECT_EQ(differenceBetween(stateOf(reused.population()), stateOf(fresh.population())), "");
}

TEST(SearchEngineRun, EndsAfterTheGivenGenerationsWithoutABetterElite)
{
    // Whatever the count, the run ends exactly `stall` generations after the
    // last generation that bettered the elite, unless the limit comes first.
    for (const int stall : {1, 3, 10}) {
        SCOPED_TRACE(stall);
        SearchEngine search;
        startStoredSearch(search, SlowSeed);
        std::vector<double> elites{search.population().Elite().Fitness()};
        RecordingObserver observer;
        observer.goOn = [&](int) {
            elites.push_back(search.population().Elite().Fitness());
            return true;
        };
        SearchSettings settings = generations(300);
        settings.stallGenerations = stall;
        const SearchOutcome outcome = search.run(settings, observer);
        int lastBetter = 0;
        for (int g = 1; g < static_cast<int>(elites.size()); ++g) {
            if (elites[g] > elites[g - 1])
                lastBetter = g;
        }
        if (outcome.stalled) {
            EXPECT_EQ(outcome.generationsRun, lastBetter + stall);
        } else {
            EXPECT_EQ(outcome.generationsRun, 300);
        }
        EXPECT_FALSE(outcome.goalReached);
        EXPECT_FALSE(outcome.stopped);
    }
}

// The module-level interfaces (DefaultGa, EvalFitness, a population of
// default placement genotypes) and an engine, seeded alike, make the same
// populations bit for bit.
TEST(SearchEngineParts, AnEngineSearchesAsTheModuleInterfacesDo)
{
    ImgHolderStart();
    {
        SetGeneLength(MaxGeneLength);
        SetPopulationSize(MaxPopulationSize);
        EvalFitness->SetPicture(StoredPicture());
        EvalFitness->ClearTemplates();
        EvalFitness->AddTemplate(StoredTemplate());
        EvalFitness->PrepareTemplates();
        ReseedWithClockKey(SlowSeed, 0);
        TPopulation modules([](GaContext &context) { return std::make_unique<TGenoTypeMatch>(context); });
        modules.Initialize(20, PlacementGeneLength);
        modules.EvaluateAndFindBest();
        SearchEngine engine;
        startStoredSearch(engine, SlowSeed, 20);
        EXPECT_EQ(differenceBetween(stateOf(modules), stateOf(engine.population())), "");
        for (int generation = 1; generation <= 25; ++generation) {
            modules.NextGeneration(ckUniform, true, 0.8, 0.01);
            engine.step(0.8, 0.01);
            ASSERT_EQ(differenceBetween(stateOf(modules), stateOf(engine.population())), "")
                << "generation " << generation;
        }
    }
    ImgHolderFinish();
}

// ---------------------------------------------------------------- components

TEST(SearchEngineComponents, RefinementEndsNoWorseThanTheElite)
{
    SearchEngine search;
    search.configure(correlationSearch(12, true));
    startStoredSearch(search, SlowSeed, 30);
    RecordingObserver observer;
    search.run(generations(15), observer);
    const double elite = search.population().Elite().Fitness();
    EXPECT_GT(elite, 0.0);
    ASSERT_TRUE(search.finishedAnswer());
    EXPECT_GE(search.answer().fitness, elite);
    EXPECT_EQ(search.answer().measure, FitnessMeasure::Correlation);
    // A step forgets the finished answer: the elite is the answer again.
    search.step(0.8, 0.01);
    EXPECT_FALSE(search.finishedAnswer());
    EXPECT_EQ(search.answer().fitness, search.population().Elite().Fitness());
}

TEST(SearchEngineComponents, AStalledRunStartsAgainAndKeepsTheBestOfItsPopulations)
{
    // Small populations that stall early end on different hills.
    constexpr int Restarts = 5;
    constexpr int Stall = 3;
    SearchEngine search;
    search.configure(correlationSearch(10, false, Restarts));
    startStoredSearch(search, SlowSeed, 6);
    SearchSettings settings = generations(100000);
    settings.stallGenerations = Stall;
    RecordingObserver observer;
    // With elitism an elite never falls within one population: a fall marks a restart.
    double bestElite = 0.0;
    double previousElite = 0.0;
    double lastPopulationsBest = 0.0;
    observer.goOn = [&](int) {
        const double elite = search.population().Elite().Fitness();
        lastPopulationsBest = elite < previousElite ? elite : std::max(lastPopulationsBest, elite);
        previousElite = elite;
        bestElite = std::max(bestElite, elite);
        return true;
    };
    const SearchOutcome outcome = search.run(settings, observer);
    ASSERT_FALSE(outcome.goalReached);
    EXPECT_TRUE(outcome.stalled);
    // Every population ran at least until it stalled.
    EXPECT_GE(outcome.generationsRun, (Restarts + 1) * Stall);
    EXPECT_EQ(outcome.restartsRun, Restarts);
    // An earlier population found the best, and the run keeps it.
    ASSERT_GT(bestElite, lastPopulationsBest);
    EXPECT_EQ(search.answer().fitness, bestElite);
}

TEST(SearchEngineComponents, ThePyramidSearchFindsTheTemplateAndAnswersAtFullResolution)
{
    // The stored template is a part of the stored picture; 32 pixels, so the
    // genotypes are scored on both shrunk by 2.
    SearchConfiguration configuration = correlationSearch(12, true, 8);
    configuration.correlation.pyramid = true;
    configuration.correlation.candidates = 4;
    SearchSettings settings = generations(100000);
    settings.stallGenerations = 15;
    InvariantFitness fullResolution(StoredPicture(), StoredTemplate());
    for (const double stopFitness : {1.0, 0.95}) {
        SearchEngine search;
        search.configure(configuration);
        startStoredSearch(search, 1);
        settings.stopFitness = stopFitness;
        RecordingObserver observer;
        const SearchOutcome outcome = search.run(settings, observer);
        EXPECT_EQ(outcome.goalReached, stopFitness < 1.0);
        // Scored at full resolution, not on the shrunk picture.
        const SearchAnswer answer = search.answer();
        const double correlation = fullResolution.correlation(answer.placement);
        EXPECT_EQ(answer.fitness, InvariantFitness::fitnessOf(correlation));
        EXPECT_GE(answer.fitness, std::min(stopFitness, 0.995)) << "goal " << stopFitness;
    }
}

// A face shows a run that restarts by its restarts and the best candidate
// at full resolution, which the genotypes of the pyramid are not scored at.
TEST(SearchEngineComponents, EachRestartIsToldWithItsCandidateScoredAtFullResolution)
{
    constexpr int Restarts = 6;
    SearchConfiguration configuration = correlationSearch(12, true, Restarts);
    configuration.correlation.pyramid = true;
    SearchSettings settings = generations(100000);
    settings.stallGenerations = 15;
    settings.stopFitness = 1.0;
    SearchEngine search;
    search.configure(configuration);
    startStoredSearch(search, 3);
    RecordingObserver observer;
    const SearchOutcome outcome = search.run(settings, observer);

    ASSERT_EQ(outcome.restartsRun, Restarts);
    ASSERT_EQ(observer.restarts.size(), static_cast<std::size_t>(Restarts));
    InvariantFitness fullResolution(StoredPicture(), StoredTemplate());
    double best = 0.0;
    for (std::size_t i = 0; i < observer.restarts.size(); ++i) {
        const RestartNote &note = observer.restarts[i];
        EXPECT_EQ(note.restart, static_cast<int>(i) + 1);
        EXPECT_EQ(note.restarts, Restarts);
        const double atFullResolution = InvariantFitness::fitnessOf(fullResolution.correlation(note.candidate.placement));
        EXPECT_EQ(note.candidate.fitness, atFullResolution) << "restart " << note.restart;
        best = std::max(best, atFullResolution);
        EXPECT_EQ(note.bestFitness, best) << "restart " << note.restart;
        // Each restart comes after at least a stall of its population's generations.
        const std::size_t before = i == 0 ? 0 : observer.generationsAtRestart[i - 1];
        EXPECT_GE(observer.generationsAtRestart[i] - before, static_cast<std::size_t>(settings.stallGenerations));
    }

    // The exact search makes no restart and tells of none.
    SearchEngine exact;
    startStoredSearch(exact, SlowSeed);
    RecordingObserver quiet;
    exact.run(generations(40), quiet);
    EXPECT_TRUE(quiet.restarts.empty());
}

// The template with each pixel the mean of its 3 x 3 neighbourhood (edges repeated).
QImage boxBlurred(const QImage &image)
{
    const QImage source = image.convertToFormat(QImage::Format_RGB32);
    QImage out = source.copy();
    for (int y = 0; y < source.height(); ++y)
        for (int x = 0; x < source.width(); ++x) {
            int sum = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    sum += qGray(source.pixel(std::clamp(x + dx, 0, source.width() - 1),
                                              std::clamp(y + dy, 0, source.height() - 1)));
            const int v = (sum + 4) / 9;
            out.setPixel(x, y, qRgb(v, v, v));
        }
    return out;
}

TEST(SearchEngineComponents, AMatchedBlurRefinesTheAnswerAgainstABlurredPicture)
{
    SearchConfiguration configuration = correlationSearch(12, true, 8);
    configuration.correlation.pyramid = true;
    SearchSettings settings = generations(100000);
    settings.stallGenerations = 15;
    settings.stopFitness = 1.0;
    const QImage blurredTemplate = boxBlurred(StoredTemplate());
    std::vector<double> fitnesses;
    std::vector<ContinuousPlacement> placements;
    for (const bool matchBlur : {false, true}) {
        configuration.correlation.matchBlur = matchBlur;
        SearchEngine search;
        search.configure(configuration);
        search.setPictures(StoredPicture(), blurredTemplate);
        search.seed(1);
        search.start(50);
        RecordingObserver observer;
        search.run(settings, observer);
        fitnesses.push_back(search.answer().fitness);
        placements.push_back(search.answer().placement);
    }
    // The same restarts, then a refinement on a blurred picture that fits better.
    EXPECT_GT(fitnesses[1], fitnesses[0]);
    EXPECT_NEAR(placements[1].x, placements[0].x, 2.0);
    EXPECT_NEAR(placements[1].y, placements[0].y, 2.0);
}

// A search of `configuration` on these pictures, seed 1, run to its end.
SearchAnswer seededAnswer(const SearchConfiguration &configuration, const QImage &picture, const QImage &templ,
                          RecordingObserver &observer)
{
    SearchEngine search;
    search.configure(configuration);
    search.setPictures(picture, templ);
    search.seed(1);
    search.start(50);
    search.run(configuration.run, observer);
    return search.answer();
}

// The robust search over scales 0.25 to 1 and every turn finds a template
// seen twice as large and turned by 150 degrees, wider than high, with its
// pyramid scoring the small scales on shrunk templates, and answers in the
// whole template's terms.
TEST(SearchEngineComponents, TheRobustSearchFindsAHalfScaleTemplateTurnedFarRound)
{
    const ContinuousPlacement truth{53.4, 61.7, 0.5, 150.0};
    const QImage picture = averagedPicture(200, 150, noisePattern);
    const QImage templ = averagedTemplate(128, 96, truth, noisePattern);
    SearchRequest request;
    request.robust = true;
    request.scaleRange = {0.25, 1.0};
    request.angleRange = {-180.0, 180.0};
    // Nine times the poses of the preset's default, so more populations
    // look: with these every one of 20 seeds tried found the template.
    request.restarts = 64;
    const ResolvedSearch resolved = resolveSearch(request, picture.width(), picture.height());
    ASSERT_EQ(resolved.error, "");
    const SearchConfiguration &configuration = resolved.configuration;
    ASSERT_EQ(CoarsestFactor(templ.width(), templ.height(), configuration.poses.scaleMin), 2);
    RecordingObserver observer;
    const ContinuousPlacement found = seededAnswer(configuration, picture, templ, observer).placement;
    EXPECT_NEAR(found.x, truth.x, 1.0);
    EXPECT_NEAR(found.y, truth.y, 1.0);
    EXPECT_NEAR(found.scale, truth.scale, 0.02);
    EXPECT_NEAR(found.angleDeg, truth.angleDeg, 1.0);
}

// Which side of scale 1 each population's placements lie on, generation
// by generation: below, from 1 up, or both.
class ScaleSideObserver : public RecordingObserver {
public:
    enum Side { Below, Above, Both };
    // One entry a population: the side of its first generation.
    std::vector<Side> populations;
    // Whether any generation lay on both sides.
    bool mixed = false;

    bool afterGeneration(int generation, bool goalReached, const TPopulation &population) override
    {
        bool below = false;
        bool above = false;
        for (int i = 0; i < population.Count(); ++i) {
            const double scale = PlacementOf(population.Items(i)).scale;
            below = below || scale < 1.0;
            above = above || scale > 1.0;
        }
        const Side side = below && above ? Both : below ? Below : Above;
        mixed = mixed || side == Both;
        if (populations.size() <= restarts.size())
            populations.push_back(side);
        return RecordingObserver::afterGeneration(generation, goalReached, population);
    }
};

// The answer within `pixels` of the truth's position, 2 % of its scale and
// a degree of its angle.
void expectFoundWithin(const ContinuousPlacement &found, const ContinuousPlacement &truth, double pixels)
{
    EXPECT_NEAR(found.x, truth.x, pixels);
    EXPECT_NEAR(found.y, truth.y, pixels);
    EXPECT_NEAR(found.scale, truth.scale, 0.02 * truth.scale);
    EXPECT_NEAR(found.angleDeg, truth.angleDeg, 1.0);
}

// Over scales 0.5 to 3 a 32-pixel template is shrunk below scale 1, which
// keeps a search there at full resolution, while the scales from 1 up can be
// scored on the picture shrunk by 2. So each population searches one band,
// on its own level, the bands taking populations by their share of the
// scales (here a fifth below 1), and whichever band holds the template
// finds it.
TEST(SearchEngineComponents, ARangeAcrossScaleOneSearchesEachBandOnItsOwnLevel)
{
    struct Case {
        const char *name;
        ContinuousPlacement truth;
    };
    const Case cases[] = {
        {"small, turned far round", {83.2, 51.7, 0.6, -135.0}},
        {"large, turned the other way", {81.6, 49.3, 2.4, 110.0}},
    };
    const QImage picture = averagedPicture(200, 150, noisePattern);
    SearchRequest request;
    request.robust = true;
    request.scaleRange = {0.5, 3.0};
    request.angleRange = {-180.0, 180.0};
    // Every population, for the bands' shares of all of them.
    request.allRestarts = true;
    const ResolvedSearch resolved = resolveSearch(request, picture.width(), picture.height());
    ASSERT_EQ(resolved.error, "");
    const SearchConfiguration &configuration = resolved.configuration;
    ASSERT_EQ(CoarsestFactor(32, 32, 0.5), 1);
    ASSERT_EQ(CoarsestFactor(32, 32, 1.0), 2);
    for (const Case &c : cases) {
        const QImage templ = averagedTemplate(32, 32, c.truth, noisePattern);
        ScaleSideObserver observer;
        const ContinuousPlacement found = seededAnswer(configuration, picture, templ, observer).placement;
        ASSERT_EQ(static_cast<int>(observer.populations.size()), configuration.restarts + 1) << c.name;
        EXPECT_FALSE(observer.mixed) << c.name;
        const auto below = std::count(observer.populations.begin(), observer.populations.end(), ScaleSideObserver::Below);
        EXPECT_NEAR(static_cast<double>(below) / static_cast<double>(observer.populations.size()), 0.2, 0.05)
            << c.name;
        SCOPED_TRACE(c.name);
        expectFoundWithin(found, c.truth, 1.0);
    }
}

// Wider poses hold more wrong hills: the preset runs more populations for
// them, at most four times as many, and never overrides restarts given.
// Wider poses get more populations, and one instance at least half as many
// again as the picture's base (spent only while its answer is unsure);
// several instances twice the base, times the poses' factor alone.
TEST(SearchEngineComponents, TheRobustPresetFitsItsRestartsToThePosesAndInstances)
{
    struct Case {
        const char *name;
        std::optional<std::pair<double, double>> scaleRange;
        std::optional<std::pair<double, double>> angleRange;
        std::optional<int> restarts;
        int instances;
        double expectedFactor;
        bool factorOfPreset;
    };
    const Case cases[] = {
        {"the standard poses", std::nullopt, std::nullopt, std::nullopt, 1, 1.5, true},
        {"the standard poses given", std::pair{1.0, 2.0}, std::pair{-15.0, 15.0}, std::nullopt, 1, 1.5, true},
        {"a third more turns", std::nullopt, std::pair{-20.0, 20.0}, std::nullopt, 1, 1.5, true},
        {"three times the turns", std::nullopt, std::pair{-45.0, 45.0}, std::nullopt, 1, 3.0, true},
        {"half the turns, twice the octaves", std::pair{0.5, 2.0}, std::pair{-7.5, 7.5}, std::nullopt, 1, 1.5, true},
        {"every turn, capped", std::nullopt, std::pair{-180.0, 180.0}, std::nullopt, 1, 4.0, true},
        {"restarts given", std::pair{0.5, 3.0}, std::pair{-180.0, 180.0}, 10, 1, 10.0, false},
        {"four instances, the standard poses", std::nullopt, std::nullopt, std::nullopt, 4, 2.0, true},
        {"four instances, a third more turns", std::nullopt, std::pair{-20.0, 20.0}, std::nullopt, 4, 8.0 / 3.0, true},
        {"four instances, three times the turns", std::nullopt, std::pair{-45.0, 45.0}, std::nullopt, 4, 6.0, true},
        {"four instances, restarts given", std::nullopt, std::nullopt, 10, 4, 20.0, false},
    };
    const int width = 721;
    const int height = 175;
    const int preset = RobustSearch(width, height).restarts;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SearchRequest request;
        request.robust = true;
        request.scaleRange = c.scaleRange;
        request.angleRange = c.angleRange;
        request.restarts = c.restarts;
        request.instances = c.instances;
        if (c.restarts)
            request.stallGenerations = 15;
        const ResolvedSearch resolved = resolveSearch(request, width, height);
        ASSERT_EQ(resolved.error, "");
        const double expected = c.factorOfPreset ? std::ceil(preset * c.expectedFactor) : c.expectedFactor;
        EXPECT_EQ(resolved.configuration.restarts, static_cast<int>(expected));
    }
}

TEST(SearchEngineComponents, BackToTheExactComponentsTheSearchIsTheDefaultOne)
{
    SearchEngine switched;
    switched.configure(correlationSearch(10, true));
    switched.setPictures(StoredPicture(), StoredTemplate());
    switched.configure(ExactSearch);
    switched.seed(SlowSeed);
    switched.start(50);
    switched.step(0.8, 0.01);

    SearchEngine fresh;
    startStoredSearch(fresh, SlowSeed);
    fresh.step(0.8, 0.01);
    EXPECT_EQ(differenceBetween(stateOf(switched.population()), stateOf(fresh.population())), "");
    EXPECT_NE(dynamic_cast<const TGenoTypeMatch *>(&switched.population().Elite()), nullptr);
}

// ---------------------------------------------------------------- evaluations

struct CountedRun {
    SearchOutcome outcome;
    std::int64_t evaluations = 0;
    SearchAnswer answer;
};

// The started search run with `settings` to its end, and what it counted.
CountedRun runToItsEnd(SearchEngine &search, const SearchSettings &settings)
{
    RecordingObserver observer;
    CountedRun counted;
    counted.outcome = search.run(settings, observer);
    counted.evaluations = search.evaluations();
    counted.answer = search.answer();
    return counted;
}

// A seeded run of the engine's configuration, stalling after 15 generations,
// without a goal to end it early.
CountedRun countedRun(SearchEngine &search, int populationSize = 30)
{
    search.reseedAsNew(SlowSeed);
    search.start(populationSize);
    SearchSettings settings = generations(400);
    settings.stallGenerations = 15;
    settings.stopFitness = 1.0;
    return runToItsEnd(search, settings);
}

// A run of `search`, configured and given its pictures, seed 1 as on a new
// engine, to its end.
CountedRun robustRunOn(SearchEngine &search, const SearchSettings &settings)
{
    search.reseedAsNew(1);
    search.start(50);
    return runToItsEnd(search, settings);
}

// The robust preset with `request` on these pictures, with the screen of
// ring profiles or without it (and the pose grid's peaks with it, or not),
// seed 1, run to its end; `restartsAllowed`, when given, takes the restarts
// the run was allowed.
CountedRun robustRunOf(const QImage &picture, const QImage &templ, SearchRequest request, bool ringScreen = true,
                       int *restartsAllowed = nullptr, bool poseGridScreen = false)
{
    request.robust = true;
    SearchConfiguration configuration = resolveSearch(request, picture.width(), picture.height()).configuration;
    configuration.correlation.ringScreen = ringScreen;
    configuration.correlation.poseGridScreen = poseGridScreen;
    if (restartsAllowed != nullptr)
        *restartsAllowed = configuration.restarts;
    SearchEngine search;
    search.configure(configuration);
    search.setPictures(picture, templ);
    return robustRunOn(search, configuration.run);
}

// The robust preset over `scales` and `angles`, as robustRunOf.
CountedRun screenedRun(const QImage &picture, const QImage &templ, std::pair<double, double> scales,
                       std::pair<double, double> angles, bool ringScreen)
{
    SearchRequest request;
    request.scaleRange = scales;
    request.angleRange = angles;
    return robustRunOf(picture, templ, request, ringScreen);
}

// A picture or template of the benchmark set, by its path there.
QImage benchmarkImage(const std::string &path)
{
    const QImage image(QString::fromStdString(std::string(GAMATCH_BENCHMARK_DIR) + "/" + path));
    EXPECT_FALSE(image.isNull()) << path;
    return image;
}

// Over every turn the screen of ring profiles looks everywhere before the
// populations do; here it finds the template, and the run ends sure of it
// after the first population, where the populations alone need more. Over
// the standard angles nothing is screened before the first population: a
// run sure before half its restarts is the same with the screen and without.
TEST(SearchEngineComponents, EveryTurnIsScreenedBeforeThePopulationsAndOnlyThen)
{
    const ContinuousPlacement truth{81.6, 49.3, 2.4, 110.0};
    const QImage picture = averagedPicture(200, 150, noisePattern);
    const QImage templ = averagedTemplate(32, 32, truth, noisePattern);
    const CountedRun screened = screenedRun(picture, templ, {0.5, 3.0}, {-180.0, 180.0}, true);
    const CountedRun populationsAlone = screenedRun(picture, templ, {0.5, 3.0}, {-180.0, 180.0}, false);
    for (const CountedRun *run : {&screened, &populationsAlone})
        expectFoundWithin(run->answer.placement, truth, 1.0);
    EXPECT_TRUE(screened.outcome.answerSettled);
    EXPECT_EQ(screened.outcome.restartsRun, 0);
    EXPECT_GT(populationsAlone.outcome.restartsRun, 0) << populationsAlone.outcome.restartsRun;

    const ContinuousPlacement standard{81.6, 49.3, 1.4, 10.0};
    const QImage standardTemplate = averagedTemplate(32, 32, standard, noisePattern);
    const CountedRun with = screenedRun(picture, standardTemplate, {1.0, 2.0}, {-15.0, 15.0}, true);
    const CountedRun without = screenedRun(picture, standardTemplate, {1.0, 2.0}, {-15.0, 15.0}, false);
    EXPECT_EQ(with.evaluations, without.evaluations);
    EXPECT_EQ(with.outcome.restartsRun, without.outcome.restartsRun);
    EXPECT_EQ(with.answer.placement.x, without.answer.placement.x);
    EXPECT_EQ(with.answer.placement.y, without.answer.placement.y);
    EXPECT_EQ(with.answer.placement.scale, without.answer.placement.scale);
    EXPECT_EQ(with.answer.placement.angleDeg, without.answer.placement.angleDeg);
    EXPECT_EQ(with.answer.fitness, without.answer.fitness);
}

// The template with noise of `sigma` gray levels on every pixel (seeded).
QImage withNoise(const QImage &templ, double sigma, unsigned seed)
{
    QImage noisy = templ.copy();
    std::mt19937 random(seed);
    std::normal_distribution<double> noise(0.0, sigma);
    for (int y = 0; y < noisy.height(); ++y)
        for (int x = 0; x < noisy.width(); ++x) {
            const int v = std::clamp(static_cast<int>(std::lround(qGray(noisy.pixel(x, y)) + noise(random))), 0, 255);
            noisy.setPixel(x, y, qRgb(v, v, v));
        }
    return noisy;
}

// Below scale 1 a noisy template is scored shrunk, and the shrunk copy,
// smoother, correlates higher than the whole one: a run over a range
// reaching below 1 still finds a noisy template just above 1 at its scale,
// not at the edge below it nor at a wrong place scored by the shrunk copy.
TEST(SearchEngineComponents, FindsANoisyTemplateJustAboveScaleOneAtItsScale)
{
    const QImage picture = averagedPicture(200, 150, noisePattern);
    for (const ContinuousPlacement &truth : {ContinuousPlacement{61.3, 48.6, 1.07, 6.0},
                                             ContinuousPlacement{101.8, 60.2, 1.12, -9.0}}) {
        const QImage templ = withNoise(averagedTemplate(32, 32, truth, noisePattern), 12.0, 5);
        const CountedRun run = screenedRun(picture, templ, {0.5, 2.0}, {-15.0, 15.0}, true);
        expectFoundWithin(run.answer.placement, truth, 1.0);
    }
}

// The benchmark's cat under noise, searched from scale 0.5: its true place
// at 1.25, scored with the whole template, correlates lower than a wrong
// place near 0.8 scored with the smoother shrunk one. Scored with the same
// shrunk template, the true place is the better by far.
TEST(SearchEngineComponents, PeaksThatShrinkTheTemplateDifferentlyCompareWithTheSameTemplate)
{
    const QImage picture = benchmarkImage("pictures/chelsea.png");
    const QImage templ = benchmarkImage("templates/chelsea_noise.png");
    ASSERT_FALSE(picture.isNull() || templ.isNull());
    const ContinuousPlacement truth{389.6282, 80.4787, 1.25330, 1.5077};
    const CountedRun run = screenedRun(picture, templ, {0.5, 2.0}, {-15.0, 15.0}, true);
    expectFoundWithin(run.answer.placement, truth, 1.5);
}

// A blurred template correlates low with the sharp picture even at its true
// place, so its answer is sure only once finished against the matched blur,
// as the early end's check finishes an answer judged present but not sure.
// The benchmark's blurred camera template: the run ends after a few
// populations, with the answer that a run of every restart gives.
TEST(SearchEngineComponents, ABlurredTemplateEndsOnceItsAnswerIsSureAgainstTheMatchedBlur)
{
    const QImage picture = benchmarkImage("pictures/camera.png");
    const QImage templ = benchmarkImage("templates/camera_blur.png");
    ASSERT_FALSE(picture.isNull() || templ.isNull());
    const ContinuousPlacement truth{420.6283, 159.2022, 1.46105, -5.3109};
    int restartsAllowed = 0;
    SearchRequest allRestarts;
    allRestarts.allRestarts = true;
    const CountedRun early = robustRunOf(picture, templ, {});
    const CountedRun every = robustRunOf(picture, templ, allRestarts, true, &restartsAllowed);
    EXPECT_TRUE(early.outcome.answerSettled);
    EXPECT_LT(early.outcome.restartsRun, restartsAllowed / 4) << early.outcome.restartsRun;
    EXPECT_EQ(every.outcome.restartsRun, restartsAllowed);
    EXPECT_LT(early.evaluations, every.evaluations / 4);
    for (const CountedRun *counted : {&early, &every}) {
        expectFoundWithin(counted->answer.placement, truth, 1.5);
        ASSERT_TRUE(counted->answer.presence);
        EXPECT_GE(counted->answer.presence->confidence, 0.99);
    }
}

// An occluded template correlates near 1 at its true place once the covered
// corner is left out, and is judged on that, not on the penalised whole:
// the benchmark's occluded coffee and retina templates are sure of their
// true places after a few populations.
TEST(SearchEngineComponents, AnOccludedTemplateIsSureOfItsTruePlace)
{
    struct OccludedCase {
        const char *picture;
        const char *templ;
        ContinuousPlacement truth;
    };
    const OccludedCase cases[] = {
        {"pictures/coffee.png", "templates/coffee_occluded.png", {606.6821, 89.3769, 1.90770, 2.3440}},
        {"pictures/retina.png", "templates/retina_occluded.png", {65.7768, 296.5504, 1.61880, -13.2060}},
    };
    for (const OccludedCase &c : cases) {
        SCOPED_TRACE(c.templ);
        const QImage picture = benchmarkImage(c.picture);
        const QImage templ = benchmarkImage(c.templ);
        ASSERT_FALSE(picture.isNull() || templ.isNull());
        int restartsAllowed = 0;
        const CountedRun run = robustRunOf(picture, templ, {}, true, &restartsAllowed);
        EXPECT_TRUE(run.outcome.answerSettled);
        EXPECT_LT(run.outcome.restartsRun, restartsAllowed / 2) << run.outcome.restartsRun;
        expectFoundWithin(run.answer.placement, c.truth, 1.5);
        ASSERT_TRUE(run.answer.presence);
        EXPECT_GE(run.answer.presence->confidence, 0.99);
    }
}

// Templates of other benchmark sets (made with their seed 6, and seed 7
// for the coffee cup) that the search once answered wrong: each is placed
// right and judged present, and where the run ends early, sure of it.
struct HardTemplateCase {
    const char *name;
    const char *picture;
    const char *templ;
    ContinuousPlacement truth;
    double pixels;
    bool endsSure;
};

class SearchEngineHardTemplates : public testing::TestWithParam<HardTemplateCase> {};

TEST_P(SearchEngineHardTemplates, ArePlacedRightAndJudgedPresent)
{
    const HardTemplateCase &c = GetParam();
    const QImage picture = benchmarkImage(c.picture);
    const QImage templ(QString::fromUtf8(c.templ));
    ASSERT_FALSE(picture.isNull() || templ.isNull());
    const CountedRun run = robustRunOf(picture, templ, {});
    expectFoundWithin(run.answer.placement, c.truth, c.pixels);
    ASSERT_TRUE(run.answer.presence);
    EXPECT_TRUE(run.answer.presence->present);
    if (c.endsSure) {
        EXPECT_TRUE(run.outcome.answerSettled);
        EXPECT_GE(run.answer.presence->confidence, 0.99);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Benchmark, SearchEngineHardTemplates,
    testing::Values(
        // An occluded template's true place can rank below many wrong ones
        // on the shrunk picture, where each band's best are chosen. The
        // run's last population reaches it, the early end is sure of it at
        // full resolution, and the answer must be that place, not the
        // bands' best.
        HardTemplateCase{"ARunThatEndsSureAnswersWithThePlaceItWasSureOf", "pictures/hubble.png",
                         GAMATCH_TEST_DATA_DIR "/hubble_occluded.png", {841.4887, 393.2498, 1.30413, 1.8515}, 1.0,
                         true},
        // A blurred template's true place ranks 10th of 12 peaks on the
        // sharp picture, below the screen's wrong spots, but second on the
        // shrunk one: it is finished against its matched blur as one of a
        // band's best there, and wins.
        HardTemplateCase{"ABlurredTemplateIsFinishedFromTheBestOnTheShrunkPicture", "pictures/coins.png",
                         GAMATCH_TEST_DATA_DIR "/coins_blur.png", {434.5674, 100.6317, 1.84492, -5.6440}, 1.5,
                         false},
        // Brightened until its highlight blows out to white: whole, the
        // template's best fit lay elsewhere on the cup's smooth rim.
        HardTemplateCase{"ABrightenedTemplateWithABlownHighlight", "pictures/coffee.png",
                         GAMATCH_MATCHING_TEST_DATA_DIR "/coffee_brightened.png", {369.578, 52.6682, 1.35393, 8.8486},
                         1.5, false}),
    [](const testing::TestParamInfo<HardTemplateCase> &info) { return std::string(info.param.name); });

// Some runs' populations never reach an occluded template's narrow true
// hill. Once they have spent a third of the restarts unsure, the screen of ring
// profiles looks everywhere, and the run ends sure of the true place (an
// occluded template of another benchmark set, made with its seed 6). An
// engine that screened these pictures before keeps the screen's spots and
// counts their cost again: its next run is the same as a fresh one.
TEST(SearchEngineComponents, TheScreenJoinsPartWayWherePopulationsMissAnOccludedTemplate)
{
    const QImage picture = benchmarkImage("pictures/chelsea.png");
    const QImage templ(QStringLiteral(GAMATCH_TEST_DATA_DIR "/chelsea_occluded.png"));
    ASSERT_FALSE(picture.isNull() || templ.isNull());
    const ContinuousPlacement truth{107.5811, 78.2513, 1.73590, -8.1113};
    const CountedRun unscreened = robustRunOf(picture, templ, {}, false);
    EXPECT_GT(std::hypot(unscreened.answer.placement.x - truth.x, unscreened.answer.placement.y - truth.y), 10.0);
    int restartsAllowed = 0;
    const CountedRun screened = robustRunOf(picture, templ, {}, true, &restartsAllowed);
    EXPECT_GE(screened.outcome.restartsRun, restartsAllowed / 3);
    EXPECT_TRUE(screened.outcome.answerSettled);
    expectFoundWithin(screened.answer.placement, truth, 1.5);
    ASSERT_TRUE(screened.answer.presence);
    EXPECT_GE(screened.answer.presence->confidence, 0.99);

    SearchRequest request;
    request.robust = true;
    const SearchConfiguration robust = resolveSearch(request, picture.width(), picture.height()).configuration;
    SearchEngine used;
    used.configure(robust);
    used.setPictures(picture, templ);
    robustRunOn(used, robust.run);
    const CountedRun again = robustRunOn(used, robust.run);
    EXPECT_EQ(again.evaluations, screened.evaluations);
    EXPECT_EQ(again.outcome.restartsRun, screened.outcome.restartsRun);
    EXPECT_EQ(again.answer.fitness, screened.answer.fitness);
}

// One instance gets half as many restarts again as the picture's base, and
// only a run still unsure spends them: here the populations reach an
// occluded, masked template (of another benchmark set, made with its seed
// 5) only after the base restarts, and the run ends sure of it.
TEST(SearchEngineComponents, AnUnsureRunGoesOnPastThePicturesBaseRestarts)
{
    const QImage picture = benchmarkImage("pictures/astronaut.png");
    const QImage templ(QStringLiteral(GAMATCH_TEST_DATA_DIR "/astronaut_occluded_masked.png"));
    ASSERT_FALSE(picture.isNull() || templ.isNull());
    const int base = RobustSearch(picture.width(), picture.height()).restarts;
    int restartsAllowed = 0;
    const CountedRun run = robustRunOf(picture, templ, {}, true, &restartsAllowed);
    EXPECT_GT(restartsAllowed, base);
    EXPECT_GT(run.outcome.restartsRun, base);
    EXPECT_TRUE(run.outcome.answerSettled);
    expectFoundWithin(run.answer.placement, {281.4380, 6.4744, 1.05393, -3.4989}, 1.5);
    ASSERT_TRUE(run.answer.presence);
    EXPECT_GE(run.answer.presence->confidence, 0.99);
}

// The same occluded template's narrow hill, which the populations alone
// reach only after the base restarts, is among the pose grid's peaks: with
// them the run ends sure of it within the base restarts.
TEST(SearchEngineComponents, ThePoseGridFindsANarrowHillThePopulationsMiss)
{
    const QImage picture = benchmarkImage("pictures/astronaut.png");
    const QImage templ(QStringLiteral(GAMATCH_TEST_DATA_DIR "/astronaut_occluded_masked.png"));
    ASSERT_FALSE(picture.isNull() || templ.isNull());
    const int base = RobustSearch(picture.width(), picture.height()).restarts;
    const CountedRun run = robustRunOf(picture, templ, {}, true, nullptr, true);
    EXPECT_LE(run.outcome.restartsRun, base);
    EXPECT_TRUE(run.outcome.answerSettled);
    expectFoundWithin(run.answer.placement, {281.4380, 6.4744, 1.05393, -3.4989}, 1.5);
    ASSERT_TRUE(run.answer.presence);
    EXPECT_GE(run.answer.presence->confidence, 0.99);
}

struct PopulationOnlyCase {
    const char *name;
    SearchConfiguration configuration;
};

// Searches that evaluate nothing beyond their populations: every start and
// every generation evaluates each individual once, restarts included.
TEST(SearchEngineEvaluations, ArePopulationSizeTimesEveryPopulationsGenerationsWhenNothingIsFinished)
{
    SearchConfiguration fineDifferences;
    fineDifferences.bitsPerCoordinate = 10;
    fineDifferences.restarts = 3;
    const PopulationOnlyCase cases[] = {
        {"exact", ExactSearch},
        {"fine differences with restarts", fineDifferences},
        {"bare correlation with restarts", correlationSearch(12, false, 3)},
    };
    for (const PopulationOnlyCase &c : cases) {
        SCOPED_TRACE(c.name);
        SearchEngine search;
        search.setPictures(StoredPicture(), StoredTemplate());
        search.configure(c.configuration);
        const CountedRun run = countedRun(search);
        EXPECT_EQ(run.evaluations, 30 * (run.outcome.generationsRun + 1 + run.outcome.restartsRun));
        if (c.configuration.restarts > 0) {
            EXPECT_GT(run.outcome.restartsRun, 0) << "the case must restart to show that restarts count";
        }
    }
}

// Each finishing component evaluates after the populations, where no random
// draw is made: the runs are the same and each component adds its count.
TEST(SearchEngineEvaluations, EachFinishingComponentAddsItsEvaluationsAndChangesNoRun)
{
    SearchConfiguration configuration = correlationSearch(12, false, 4);
    configuration.correlation.pyramid = true;
    std::vector<CountedRun> runs;
    for (const auto &add : std::vector<std::function<void(SearchConfiguration &)>>{
             [](SearchConfiguration &) {},                                  // the pyramid descent
             [](SearchConfiguration &c) { c.correlation.refine = true; },   // each population's refinement
             [](SearchConfiguration &c) { c.correlation.candidates = 4; },  // more peaks followed down
             [](SearchConfiguration &c) { c.correlation.matchBlur = true; } // the matched blur
         }) {
        add(configuration);
        SearchEngine search;
        search.setPictures(StoredPicture(), StoredTemplate());
        search.configure(configuration);
        runs.push_back(countedRun(search));
    }
    const SearchOutcome &first = runs.front().outcome;
    EXPECT_GT(runs.front().evaluations, 30 * (first.generationsRun + 1 + first.restartsRun));
    for (std::size_t i = 1; i < runs.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(runs[i].outcome.generationsRun, first.generationsRun);
        EXPECT_EQ(runs[i].outcome.restartsRun, first.restartsRun);
        EXPECT_GT(runs[i].evaluations, runs[i - 1].evaluations);
    }
}

// What judges presence (chance's correlation, measured once per engine) is
// not the search's work, and a start begins the count again: the same seed
// counts the same on a fresh engine and on one that ran before.
TEST(SearchEngineEvaluations, CountFromTheStartTheSameOnAFreshAndAUsedEngine)
{
    const SearchConfiguration robust = RobustSearch(StoredPicture().width(), StoredPicture().height());
    SearchEngine used;
    used.setPictures(StoredPicture(), StoredTemplate());
    used.configure(robust);
    countedRun(used, 20);
    const CountedRun again = countedRun(used, 20);
    SearchEngine fresh;
    fresh.setPictures(StoredPicture(), StoredTemplate());
    fresh.configure(robust);
    const CountedRun first = countedRun(fresh, 20);
    EXPECT_EQ(again.evaluations, first.evaluations);
    EXPECT_EQ(again.answer.fitness, first.answer.fitness);

    used.reseedAsNew(SlowSeed);
    used.start(20);
    EXPECT_EQ(used.evaluations(), 20) << "the first population alone";
    used.configure(robust);
    EXPECT_EQ(used.evaluations(), 0) << "a new configuration must be started";
}

// ---------------------------------------------------------------- threads

struct PictureSet {
    QImage picture;
    QImage templ;
};

// The trace a seeded run writes, one line per generation from 0.
std::string tracedRun(std::uint32_t seed, const PictureSet &pictures)
{
    SearchEngine search;
    search.setPictures(pictures.picture, pictures.templ);
    search.seed(seed);
    search.start(30);
    std::string trace = traceLine(0, search.population()) + '\n';
    class Tracer : public SearchObserver {
    public:
        explicit Tracer(std::string &trace)
            : trace(trace)
        {
        }
        bool afterGeneration(int generation, bool, const TPopulation &population) override
        {
            trace += traceLine(generation, population) + '\n';
            return true;
        }

    private:
        std::string &trace;
    } tracer(trace);
    search.run(generations(60), tracer);
    return trace;
}

TEST(SearchEngineThreads, EightSeededSearchesOnSeveralThreadsTraceAsOneAtATime)
{
    constexpr int Searches = 8;
    // Deep copies made here, so no thread shares a picture's pixels.
    const PictureSet pictures{StoredPicture().copy(), StoredTemplate().copy()};
    std::vector<PictureSet> perSearch;
    for (int i = 0; i < Searches; ++i)
        perSearch.push_back({pictures.picture.copy(), pictures.templ.copy()});

    std::vector<std::string> oneAtATime;
    for (int i = 0; i < Searches; ++i)
        oneAtATime.push_back(tracedRun(100 + i, pictures));

    const unsigned threadCount = std::max(2u, std::thread::hardware_concurrency());
    std::vector<std::string> concurrent(Searches);
    std::atomic<int> next = 0;
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < threadCount; ++t) {
        threads.emplace_back([&] {
            for (int i = next++; i < Searches; i = next++)
                concurrent[static_cast<std::size_t>(i)] = tracedRun(100 + i, perSearch[static_cast<std::size_t>(i)]);
        });
    }
    for (std::thread &thread : threads)
        thread.join();

    for (int i = 0; i < Searches; ++i) {
        EXPECT_EQ(concurrent[static_cast<std::size_t>(i)], oneAtATime[static_cast<std::size_t>(i)]) << "seed " << 100 + i;
        EXPECT_GT(oneAtATime[static_cast<std::size_t>(i)].size(), 60u * 40u);
    }
    // Different seeds search differently: the comparison above means something.
    EXPECT_NE(oneAtATime[0], oneAtATime[1]);
}

// ---------------------------------------------------------------- shared pictures

// The correlation with every component that reads the pyramid or blurs the picture.
SearchConfiguration fullCorrelation()
{
    SearchConfiguration configuration = correlationSearch(12, true, 2);
    configuration.correlation.pyramid = true;
    configuration.correlation.candidates = 3;
    configuration.correlation.cornerOcclusion = true;
    configuration.correlation.matchBlur = true;
    return configuration;
}

struct SharingCase {
    const char *name;
    SearchConfiguration configuration;
};

const SharingCase SharingCases[] = {
    {"exact", ExactSearch},
    {"fine absolute difference", [] {
         SearchConfiguration configuration;
         configuration.bitsPerCoordinate = 12;
         return configuration;
     }()},
    {"correlation", fullCorrelation()},
};

TEST(SearchEngineSharing, EnginesReadOnePreparedCopyOfThePictures)
{
    for (const SharingCase &c : SharingCases) {
        const auto prepared = std::make_shared<const PreparedPictures>(StoredPicture(), StoredTemplate(), c.configuration);
        const TEvalFitness &store = prepared->evaluator();
        std::vector<std::unique_ptr<SearchEngine>> engines;
        for (int i = 0; i < 3; ++i) {
            engines.push_back(std::make_unique<SearchEngine>());
            engines.back()->configure(c.configuration);
            engines.back()->sharePictures(prepared);
            engines.back()->seed(static_cast<std::uint32_t>(i));
            engines.back()->start(20);
        }
        for (const auto &engine : engines) {
            const TEvalFitness &evaluator = engine->evaluator();
            EXPECT_EQ(evaluator.FGrayPicture.constBits(), store.FGrayPicture.constBits()) << c.name;
            EXPECT_EQ(evaluator.Templates(0).constBits(), store.Templates(0).constBits()) << c.name;
            EXPECT_EQ(evaluator.kernel_.packedPicture(), store.kernel_.packedPicture()) << c.name;
        }
        // What an evaluation writes stays each engine's own (the correlation writes none of it).
        if (c.configuration.measure == FitnessMeasure::AbsoluteDifference) {
            EXPECT_NE(engines[0]->evaluator().FSample.constBits(), engines[1]->evaluator().FSample.constBits())
                << c.name;
        }
        if (c.configuration.measure == FitnessMeasure::AbsoluteDifference && !store.kernel_.scalarForced()) {
            EXPECT_NE(store.kernel_.packedPicture(), nullptr) << c.name << ": packed once, before any engine";
        }
        EXPECT_EQ(prepared.use_count(), 1 + static_cast<long>(engines.size())) << c.name;
    }
}

TEST(SearchEngineSharing, APyramidIsPreparedOnlyForTheCorrelationThatScoresOnIt)
{
    const SearchConfiguration correlation = fullCorrelation();
    const PreparedPictures prepared(StoredPicture(), StoredTemplate(), correlation);
    const CorrelationPyramid *pyramid = prepared.pyramidFor(correlation);
    ASSERT_NE(pyramid, nullptr);
    EXPECT_GT(pyramid->levels(), 1);
    // Copies, one per engine, read the same levels.
    const CorrelationPyramid copy = *pyramid;
    for (int level = 0; level < pyramid->levels(); ++level)
        EXPECT_EQ(copy.fitnessAt(level).picturePlane(), pyramid->fitnessAt(level).picturePlane()) << level;

    SearchConfiguration steeredOtherwise = correlation;
    steeredOtherwise.correlation.candidates = 7;
    steeredOtherwise.correlation.refine = false;
    steeredOtherwise.correlation.matchBlur = false;
    steeredOtherwise.restarts = 0;
    EXPECT_EQ(prepared.pyramidFor(steeredOtherwise), pyramid);
    for (bool CorrelationComponents::*levelsPart :
         {&CorrelationComponents::mask, &CorrelationComponents::pyramid, &CorrelationComponents::cornerOcclusion}) {
        SearchConfiguration other = correlation;
        other.correlation.*levelsPart = !(other.correlation.*levelsPart);
        EXPECT_EQ(prepared.pyramidFor(other), nullptr);
    }
    EXPECT_EQ(prepared.pyramidFor(ExactSearch), nullptr);
    EXPECT_EQ(PreparedPictures(StoredPicture(), StoredTemplate(), ExactSearch).pyramidFor(correlation), nullptr);
}

// The last population and the answer of a seeded run.
struct SeededRun {
    PopulationState population;
    SearchAnswer answer;
};

SeededRun runSeeded(SearchEngine &engine, std::uint32_t seed)
{
    engine.reseedAsNew(seed);
    engine.start(30);
    SearchSettings settings = generations(25);
    settings.stallGenerations = 6;
    RecordingObserver observer;
    engine.run(settings, observer);
    return {stateOf(engine.population()), engine.answer()};
}

void expectSameRun(const SeededRun &actual, const SeededRun &expected, const std::string &what)
{
    EXPECT_EQ(differenceBetween(actual.population, expected.population), "") << what;
    EXPECT_EQ(actual.answer.placement.x, expected.answer.placement.x) << what;
    EXPECT_EQ(actual.answer.placement.y, expected.answer.placement.y) << what;
    EXPECT_EQ(actual.answer.placement.scale, expected.answer.placement.scale) << what;
    EXPECT_EQ(actual.answer.placement.angleDeg, expected.answer.placement.angleDeg) << what;
    EXPECT_EQ(actual.answer.fitness, expected.answer.fitness) << what;
}

TEST(SearchEngineThreads, EnginesSharingPreparedPicturesOnThreadsSearchAsEachWithItsOwnCopy)
{
    constexpr int Seeds = 4;
    for (const SharingCase &c : SharingCases) {
        std::vector<SeededRun> alone;
        for (int i = 0; i < Seeds; ++i) {
            SearchEngine own;
            own.configure(c.configuration);
            own.setPictures(StoredPicture(), StoredTemplate());
            alone.push_back(runSeeded(own, static_cast<std::uint32_t>(40 + i)));
        }
        const auto prepared = std::make_shared<const PreparedPictures>(StoredPicture(), StoredTemplate(), c.configuration);
        std::vector<std::unique_ptr<SearchEngine>> engines;
        for (int i = 0; i < Seeds; ++i) {
            engines.push_back(std::make_unique<SearchEngine>());
            engines.back()->configure(c.configuration);
            engines.back()->sharePictures(prepared);
        }
        std::vector<SeededRun> shared(Seeds);
        std::vector<std::thread> threads;
        for (int i = 0; i < Seeds; ++i)
            threads.emplace_back([&, i] {
                shared[static_cast<std::size_t>(i)] = runSeeded(*engines[static_cast<std::size_t>(i)], static_cast<std::uint32_t>(40 + i));
            });
        for (std::thread &thread : threads)
            thread.join();
        for (int i = 0; i < Seeds; ++i)
            expectSameRun(shared[static_cast<std::size_t>(i)], alone[static_cast<std::size_t>(i)],
                          std::string(c.name) + ", seed " + std::to_string(40 + i));
        EXPECT_NE(differenceBetween(alone[0].population, alone[1].population), "") << c.name;
    }
}

} // namespace
