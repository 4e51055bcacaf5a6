// A stop ends every long step of a search with bounded work: each stage,
// stopped at several points of its work, does at most a few evaluations
// more; a robust run stopped at several moments, its finish among them,
// spends a small share of the run's CPU after the request; and a search
// stopped in the middle of a generation and continued is the search never
// stopped.
#include "SearchEngine.h"

#include "BlurMatch.h"
#include "ChanceCorrelation.h"
#include "CorrelationPyramid.h"
#include "Finisher.h"
#include "PlacedPattern.h"
#include "PopulationState.h"
#include "RingProfileScreen.h"
#include "StoredPictures.h"

#include <QImage>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include <time.h>

namespace {

double threadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// A request that becomes requested at its `tripAt`-th check (1 for the
// first), counting every check.
class TrippedStop : public StopPoll {
public:
    explicit TrippedStop(long tripAt)
        : tripAt(tripAt)
    {
    }
    void poll() override
    {
        if (++checks >= tripAt)
            flag = true;
    }
    StopRequest request() { return StopRequest(&flag, this); }

    long checks = 0;

private:
    long tripAt;
    std::atomic<bool> flag = false;
};

// A picture of the noise pattern and the template a placement would see in
// it: large enough that each stage's work runs to thousands of evaluations.
struct Pictures {
    QImage picture = grayImage(200, 200, noisePattern);
    QImage templ = placedTemplate(96, {40.5, 30.25, 1.05, 4.0}, noisePattern);
};

const Pictures &pictures()
{
    static const Pictures made;
    return made;
}

// Off the true placement, so that refinements walk a while.
constexpr ContinuousPlacement OffPeak{43.0, 27.0, 1.0, 1.0};
constexpr PoseRange Poses{0.9, 1.2, -10.0, 10.0};

// A stage of the search run with `stop`, and the work it did: evaluations,
// or for the chance background the placements it took.
struct Stage {
    const char *name;
    std::function<long(const StopRequest &)> run;
};

const std::vector<Stage> &stages()
{
    static const std::vector<Stage> table{
        {"Refinement",
         [](const StopRequest &stop) {
             InvariantFitness fitness(pictures().picture, pictures().templ);
             return long{refinePlacement(fitness, OffPeak, {.poses = Poses, .followRidges = true, .stop = stop})
                             .evaluations};
         }},
        {"PyramidDescent",
         [](const StopRequest &stop) {
             CorrelationPyramid pyramid(pictures().picture, pictures().templ, 4);
             return long{pyramid.refineDown(OffPeak, pyramid.coarsest(), Poses, stop).evaluations};
         }},
        {"MatchedBlur",
         [](const StopRequest &stop) {
             InvariantFitness fitness(pictures().picture, pictures().templ);
             return long{RefineWithMatchedBlur(fitness, OffPeak, Poses, true, stop).evaluations};
         }},
        {"ChanceBackground",
         [](const StopRequest &stop) {
             InvariantFitness fitness(pictures().picture, pictures().templ);
             return long{SampleChanceScores(fitness, 512, Poses, stop).placements};
         }},
        {"Finish",
         [](const StopRequest &stop) {
             InvariantFitness fitness(pictures().picture, pictures().templ);
             CorrelationComponents components;
             components.matchBlur = true;
             Finisher finisher(components, 1, {96, 96}, Poses);
             finisher.watchStop(stop);
             const SearchAnswer peak{OffPeak, InvariantFitness::fitnessOf(fitness.correlation(OffPeak)),
                                     FitnessMeasure::Correlation, std::nullopt};
             const auto judge = [](const std::vector<double> &, std::size_t, const ContinuousPlacement &) {
                 return Presence{true, 0.5, {}};
             };
             std::int64_t cost = 0;
             finisher.instances(fitness, {peak}, {}, judge, cost);
             return long{cost};
         }},
        {"RingScreen",
         [](const StopRequest &stop) {
             CorrelationPyramid pyramid(pictures().picture, pictures().templ, 2);
             return long{ScreenByRingProfiles(pyramid, 1, {1.0, 1.2, -180.0, 180.0}, 32, {.stop = stop}).evaluations};
         }},
    };
    return table;
}

struct StageStop {
    std::size_t stage;
    long tripAt;
};

class StageStopTest : public testing::TestWithParam<StageStop> {};

// Each stage asks before every evaluation (the screen before each row of
// spots too), so after the request only the starts of the refinements
// still to come are scored: one for each of the pyramid's levels and each
// of the matched blur's refinements.
TEST_P(StageStopTest, EndsWithinAFewEvaluationsOfTheRequest)
{
    constexpr long MostAfterTheRequest = 8;
    const Stage &stage = stages()[GetParam().stage];
    const long whole = stage.run(StopRequest());
    TrippedStop stop(GetParam().tripAt);
    const long work = stage.run(stop.request());
    EXPECT_GT(whole, 10 * (GetParam().tripAt + MostAfterTheRequest)) << stage.name << ": the stop must save work";
    EXPECT_LE(work, GetParam().tripAt + MostAfterTheRequest) << stage.name;
}

std::vector<StageStop> stageStops()
{
    std::vector<StageStop> stops;
    for (std::size_t stage = 0; stage < stages().size(); ++stage)
        for (const long tripAt : {1L, 3L, 12L})
            stops.push_back({stage, tripAt});
    return stops;
}

INSTANTIATE_TEST_SUITE_P(Stages, StageStopTest, testing::ValuesIn(stageStops()),
                         [](const testing::TestParamInfo<StageStop> &info) {
                             return std::string(stages()[info.param.stage].name) + "AtCheck"
                                 + std::to_string(info.param.tripAt);
                         });

// Counts the checks of the long steps between generations and, at the
// `tripAt`-th, asks the engine to stop, noting the thread's CPU time then.
class StoppingObserver : public SearchObserver {
public:
    StoppingObserver(SearchEngine &search, long tripAt)
        : search(search)
        , tripAt(tripAt)
    {
    }
    bool afterGeneration(int, bool, const TPopulation &) override { return true; }
    void whileBusy() override
    {
        if (++checks == tripAt) {
            cpuAtRequest = threadCpuSeconds();
            search.requestStop();
        }
    }

    long checks = 0;
    double cpuAtRequest = -1.0;

private:
    SearchEngine &search;
    long tripAt;
};

// The robust preset on a picture of the noise pattern with a template of it
// turned and scaled, seed 1.
struct RobustRun {
    SearchOutcome outcome;
    long checks = 0;
    double cpuSeconds = 0.0;
    double cpuAfterRequest = 0.0;
};

RobustRun robustRun(long tripAt)
{
    static const QImage picture = grayImage(320, 320, noisePattern);
    static const QImage templ = placedTemplate(180, {70.5, 50.25, 1.1, 5.0}, noisePattern);
    SearchRequest request;
    request.robust = true;
    const SearchConfiguration configuration =
        resolveSearch(request, picture.width(), picture.height()).configuration;
    SearchEngine search;
    search.configure(configuration);
    search.setPictures(picture, templ);
    search.reseedAsNew(1);
    search.start(configuration.run.populationSize);
    StoppingObserver observer(search, tripAt);
    RobustRun run;
    const double cpuStart = threadCpuSeconds();
    run.outcome = search.run(configuration.run, observer);
    const double cpuEnd = threadCpuSeconds();
    run.checks = observer.checks;
    run.cpuSeconds = cpuEnd - cpuStart;
    if (observer.cpuAtRequest >= 0.0)
        run.cpuAfterRequest = cpuEnd - observer.cpuAtRequest;
    return run;
}

// A stop at each share of the unstopped run's checks, the last ones in its
// finish, ends the run having spent at most a fiftieth of that run's CPU
// after the request: without the checks the finish alone took about a
// third of it, and a refinement at full resolution a tenth.
TEST(RobustRunStop, EndsSoonAtEveryMomentOfTheRun)
{
    const RobustRun whole = robustRun(0);
    ASSERT_FALSE(whole.outcome.stopped);
    ASSERT_GT(whole.checks, 1000);
    for (const double share : {0.0, 0.2, 0.5, 0.8, 0.97, 0.995}) {
        const long tripAt = 1 + static_cast<long>(share * static_cast<double>(whole.checks - 1));
        const RobustRun stopped = robustRun(tripAt);
        SCOPED_TRACE("stopped at check " + std::to_string(tripAt) + " of " + std::to_string(whole.checks));
        EXPECT_TRUE(stopped.outcome.stopped);
        EXPECT_FALSE(stopped.outcome.answerSettled);
        EXPECT_LT(stopped.cpuAfterRequest, whole.cpuSeconds / 50.0);
    }
}

// Stops the engine's generations at the `tripAt`-th evaluation from now,
// in place of its own request, until restored.
class GenerationTrip {
public:
    GenerationTrip(SearchEngine &search, long tripAt)
        : context(search.population().Context())
        , wired(context.stop_)
        , trip(tripAt)
    {
        context.stop_ = trip.request();
    }
    ~GenerationTrip() { context.stop_ = wired; }

private:
    GaContext &context;
    StopRequest wired;
    TrippedStop trip;
};

SearchSettings generations(int count)
{
    SearchSettings settings = DefaultSearchSettings;
    settings.generations = count;
    settings.stopFitness = 2.0;
    return settings;
}

class NullObserver : public SearchObserver {
public:
    bool afterGeneration(int, bool, const TPopulation &) override { return true; }
};

// The exact search, stopped in its 4th generation or in its first
// population's evaluations, and run on: every generation as if never stopped.
TEST(GenerationStop, AStoppedAndContinuedSearchIsTheSearchNeverStopped)
{
    constexpr int Population = 40;
    constexpr int Generations = 8;
    for (const long tripAt : {long{Population} * 3 + 17, 9L}) {
        SearchEngine never;
        never.setPictures(StoredPicture(), StoredTemplate());
        never.reseedAsNew(5);
        never.start(Population);
        NullObserver observer;
        never.run(generations(Generations), observer);

        SearchEngine stopped;
        stopped.setPictures(StoredPicture(), StoredTemplate());
        stopped.reseedAsNew(5);
        const bool inStart = tripAt < Population;
        int before = 0;
        if (inStart) {
            // The context outlives its populations: a first one gives a handle on it.
            stopped.start(Population);
            GenerationTrip trip(stopped, tripAt);
            stopped.reseedAsNew(5);
            stopped.start(Population);
            EXPECT_EQ(stopped.evaluations(), 0) << "the first population is left unevaluated";
        } else {
            stopped.start(Population);
            GenerationTrip trip(stopped, tripAt);
            const SearchOutcome outcome = stopped.run(generations(Generations), observer);
            EXPECT_TRUE(outcome.stopped);
            EXPECT_EQ(outcome.generationsRun, 3);
            before = outcome.generationsRun;
        }
        const SearchOutcome rest = stopped.run(generations(Generations - before), observer);
        EXPECT_EQ(rest.generationsRun, Generations - before);
        EXPECT_EQ(differenceBetween(stateOf(stopped.population()), stateOf(never.population())), "")
            << "stopped at evaluation " << tripAt;
        EXPECT_EQ(stopped.evaluations(), never.evaluations()) << "the completed evaluations counted once";
    }
}

} // namespace
