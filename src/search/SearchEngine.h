// One search as an object: its own generator, genetic settings, evaluator
// and population, stepped generation by generation and run by one loop that
// reports to an observer. How placements are scored and how the answer is
// finished is its MatchingStrategy's. Engines share nothing they write, so
// several can run at once on several threads; they may share pictures
// prepared once (sharePictures), which nothing writes.
#pragma once

#include "ImgHolder.h"
#include "MatchingStrategy.h"
#include "PreparedPictures.h"
#include "SearchAnswer.h"
#include "SearchConfiguration.h"
#include "SimpleGaCore.h"
#include "mt19937ar.h"

#include <QImage>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

// A stalled population was replaced by a new random one; the stalled one's
// best became a candidate for the answer.
struct RestartNote {
    int restart = 0;  // 1, 2, ...: the restarts this run has made
    int restarts = 0; // the most it makes (SearchConfiguration::restarts)
    // The stalled population's candidate at full resolution, however the
    // genotypes are scored: its placement and fitness there.
    SearchAnswer candidate;
    // The best full-resolution fitness of the run's candidates so far; it
    // never falls. The answer, finished from them at the end, is refined
    // further and may be better.
    double bestFitness = 0.0;
};

class SearchObserver {
public:
    virtual ~SearchObserver() = default;
    // Before each generation, with the settings it will run with; the window
    // puts in what its fields hold now.
    virtual void beforeGeneration(SearchSettings &) {}
    // After each generation (1, 2, ...), told whether it reached the goal.
    // Returning false ends the run at once.
    virtual bool afterGeneration(int generation, bool goalReached, const TPopulation &population) = 0;
    // After each restart, before the new population's first generation.
    virtual void afterRestart(const RestartNote &) {}
    // During the long steps of a run (a generation's evaluations,
    // refinements, the screen, the finish), on the run's thread, at each
    // check whether to stop: many times a second. A window serves its events
    // here; a repaint within a generation shows its genotypes not yet
    // evaluated with the fitness they had.
    virtual void whileBusy() {}
};

struct SearchOutcome {
    int generationsRun = 0; // NextGeneration calls
    bool goalReached = false;
    // By the observer, by requestStop() or by the watched flag, or the
    // answer's finish was cut short by either of those.
    bool stopped = false;
    bool stalled = false; // settings.stallGenerations without a better elite
    int restartsRun = 0;
    // Ended at a stall before its last restart: the strategy found the answer settled.
    bool answerSettled = false;
};

class SearchEngine {
public:
    // A search seeded with 0 until seed() is called, configured as the exact search.
    SearchEngine();
    ~SearchEngine();
    SearchEngine(const SearchEngine &) = delete;
    SearchEngine &operator=(const SearchEngine &) = delete;

    // Hands both pictures to the evaluator: the picture, and the template as
    // template 0. The population must be started anew afterwards.
    void setPictures(const QImage &picture, const QImage &templ);
    // As setPictures(prepared->picture(), prepared->templ()), but without
    // copying or converting anything: the gray store, the packed picture and,
    // when the configuration scores on it, the correlation pyramid are read
    // from `prepared`, with any number of other engines at once.
    void sharePictures(std::shared_ptr<const PreparedPictures> prepared);
    // What sharePictures gave, until setPictures; nullptr otherwise.
    const std::shared_ptr<const PreparedPictures> &sharedPictures() const { return shared; }
    // What the next start() builds the search from; by default ExactSearch.
    // The configuration is kept as asked and read as colourSettled for the
    // pictures: colour asked for on pictures without any is searched gray,
    // and configuration() says so.
    void configure(const SearchConfiguration &configuration);
    const SearchConfiguration &configuration() const { return configured; }
    // Reseeds the generator with the key {seed, 0, seed, 0}, as the clock
    // would at tick count `seed` on day 0.
    void seed(std::uint32_t seed) { reseedWithClockKey(seed, 0); }
    // Reseeds with {tickCount, dayNumber, tickCount, dayNumber}.
    void reseedWithClockKey(std::uint32_t tickCount, std::uint32_t dayNumber);
    // As the program starts: the generator's fixed key, then the clock.
    void seedFromClock();
    // The key of the last reseeding.
    const std::array<std::uint32_t, 4> &clockKey() const { return own->ga.clockKey_; }
    // reseedWithClockKey(seed, dayNumber), and the gene length and population
    // size the generator's settings hold in a new engine. A population's
    // first individual is made with the gene length in force, so only then
    // does the next start() repeat the first run of a new engine with this
    // seed, bit for bit.
    void reseedAsNew(std::uint32_t seed, std::uint32_t dayNumber = 0);
    // Builds now what the first start() after new pictures or a new
    // configuration would build first (the strategy, with the correlation's
    // pyramid: a second or more for a large template), so that a caller can
    // have it done before the work that a stop may cut short begins.
    void prepare() { matching(); }
    // Frees the population, makes a new one of the strategy's placement
    // genotypes (populationSize individuals; a size out of range keeps the
    // previous setting) and evaluates it. A stop (requestStop or the
    // watched flag) leaves the evaluations to the next run or step.
    void start(int populationSize);
    // One generation: uniform crossover, elitism, both rates as given. A
    // stop cuts its evaluations short and leaves the elite as it was; the
    // next run or step completes that generation first, as it would have
    // ended, so the search goes on as if it had never been stopped.
    void step(double crossRate, double mutationRate);
    // Whether the elite has reached `stopFitness`.
    bool goalReached(double stopFitness = StopFitness) const;
    // The fitness evaluations made since the last start(): every individual
    // of every population evaluated (restarts included), and what the
    // strategy evaluated to confirm a goal and to finish the answer. New
    // pictures or a new configuration start the count again.
    std::int64_t evaluations() const;

    // The answer: after a run whose answer is not simply the elite
    // (SearchConfiguration::answerIsElite), the one its strategy finished
    // from every population; otherwise the elite's.
    SearchAnswer answer() const;
    // That finished answer, until the next start or step; never in the exact search.
    const std::optional<SearchAnswer> &finishedAnswer() const { return finished; }
    // The answer and, with the correlation, the other distinct placements
    // the configuration's instances ask for, the answer first: always at
    // least the answer.
    std::vector<SearchAnswer> instances() const;

    // Runs generations until settings.generations have run, the goal
    // (settings.stopFitness) is reached, settings.stallGenerations have gone
    // by without a better elite and no restart is left, the observer says
    // stop or requestStop() is called. The goal is tested after each
    // generation only, so a run from a population at the goal makes one
    // generation. start() must have been called.
    SearchOutcome run(SearchSettings settings, SearchObserver &observer);
    // Ends the current run after its current generation, or its long step
    // between generations at once, with what it has; safe from any thread
    // and from a signal handler. A new run forgets an earlier request.
    void requestStop() { stopRequested = true; }
    // From now on a set `flag` asks as requestStop() does, in every run and
    // in start() too, until watchStop(nullptr); it is only read.
    void watchStop(const std::atomic<bool> *flag) { stopRelay.watched = flag; }

    // After start(); the population is replaced by each start().
    const TPopulation &population() const { return *own->population; }
    TPopulation &population() { return *own->population; }
    const TEvalFitness &evaluator() const { return own->evaluator; }

private:
    struct OwnParts {
        MersenneTwister random;
        GaContext ga{random};
        TEvalFitness evaluator;
        std::unique_ptr<TPopulation> population;
    };

    // start() without forgetting what the run has noted.
    void startPopulation(int populationSize);
    // One generation; false when a stop cut its evaluations short.
    bool advance(double crossRate, double mutationRate);
    MatchingStrategy &matching();

    // `asked` as colourSettled for the pictures.
    void settleColour();

    std::unique_ptr<OwnParts> own;
    SearchConfiguration asked;
    SearchConfiguration configured;
    QImage picture;
    QImage templ;
    std::shared_ptr<const PreparedPictures> shared;
    // Made by the first start() after the pictures or the configuration change.
    std::unique_ptr<MatchingStrategy> strategy;
    // Individuals evaluated since the last start(); the strategy counts its own.
    std::int64_t populationEvaluations = 0;
    std::optional<SearchAnswer> finished;
    // With `finished`: every instance, the answer first.
    std::vector<SearchAnswer> finishedInstances;
    std::atomic<bool> stopRequested = false;
    // Checked with stopRequested by every long step: takes the watched flag
    // into it and lets the run's observer serve its events.
    struct StopRelay : StopPoll {
        void poll() override;
        std::atomic<bool> *flag = nullptr;
        const std::atomic<bool> *watched = nullptr;
        SearchObserver *observer = nullptr;
    };
    StopRelay stopRelay;
    // The observer serves its events during the long steps of one run only.
    struct ServedBy {
        ServedBy(StopRelay &relay, SearchObserver &observer)
            : relay(relay)
        {
            relay.observer = &observer;
        }
        ~ServedBy() { relay.observer = nullptr; }
        ServedBy(const ServedBy &) = delete;
        ServedBy &operator=(const ServedBy &) = delete;
        StopRelay &relay;
    };
    // Whether the run is asked to stop, by any of them.
    bool stopAsked();
    // After the loop: the last population's candidate noted and the answer
    // finished, or nothing when no population was evaluated.
    void finishRun(SearchOutcome &outcome);
    // Evaluations a stop cut short, completed by the next run or step as
    // they would have ended: the first population's, or a generation's.
    enum class CutShort { Nothing, Start, Generation };
    CutShort cutShort = CutShort::Nothing;
    void completeStart();
};
