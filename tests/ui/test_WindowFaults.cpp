// What a user can do to the main window while it works: click the disabled
// buttons and ask it to close during a run, reset it many times in a row, and
// edit the fields while a run of 9999 generations goes on. The window must
// stay responsive, do nothing twice, lose nothing, and end up in the state an
// undisturbed window would have.
#include "Unit1.h"

#include "PlacementGenome.h"
#include "LiveHeap.h"
#include "SeededWindowTest.h"
#include "SimpleGaCore.h"

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

// With 10 individuals after a reset, this seed stays below the goal (at
// 0.979) for all 9999 generations of the long run with its edits.
constexpr std::uint32_t SeedLongSearch = 9;

// How far the live heap may move from one sample to the next with nothing
// kept. The tests run without glibc's per-thread cache, whose blocks it
// counts as in use (tests/ui/CMakeLists.txt); run by hand with it, the
// cache's slow filling adds a few hundred bytes a round.
constexpr long long HeapStepNoise = 512;

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

enum class Gesture {
    Click,
    DoubleClick,
    Press,
    Release,
    // A click with no pause after the one before it at the same place: Qt
    // takes the two for a double click.
    ClickWithoutPause,
};

// A mouse gesture on a control as the window system delivers it: to the
// window at the control's centre, which Qt then hands to the widget there,
// disabled or not.
void gestureOn(QWidget *control, Gesture gesture)
{
    QWidget *window = control->window();
    const QPoint at = control->mapTo(window, control->rect().center());
    // Qt Test moves its clock on past the double-click time only when a click
    // returns, which for the click that starts a run is after the run; so a
    // gesture from inside the run would join that click unless the clock is
    // moved on first.
    if (gesture != Gesture::Release && gesture != Gesture::ClickWithoutPause)
        QTest::lastMouseTimestamp += QTest::mouseDoubleClickInterval;
    switch (gesture) {
    case Gesture::ClickWithoutPause:
    case Gesture::Click:
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, at);
        break;
    case Gesture::DoubleClick:
        QTest::mouseDClick(window->windowHandle(), Qt::LeftButton, {}, at);
        break;
    case Gesture::Press:
        QTest::mousePress(window->windowHandle(), Qt::LeftButton, {}, at);
        break;
    case Gesture::Release:
        QTest::mouseRelease(window->windowHandle(), Qt::LeftButton, {}, at);
        break;
    }
}

// Calls `action` once after each counted generation of a run, between that
// generation and the next: the run shows the new counter on LblGeneration
// and then serves the event loop, where a zero timer posted from the label's
// paint fires.
class GenerationWatch {
public:
    explicit GenerationWatch(TForm1 &form)
        : form(form)
        , labelPaints({form.LblGeneration}, {QEvent::Paint}, [this](QWidget *) { labelPainted(); })
    {
    }

    // Called inside the run's pass of the event loop after `generation`.
    void at(int generation, std::function<void()> action) { actions[generation].push_back(std::move(action)); }
    // Called from the label's paint, before the pass of the event loop.
    std::function<void(int generation)> onGeneration;

private:
    void labelPainted()
    {
        if (!form.isRunning() || !form.LblGeneration->text().startsWith(QLatin1String("generation"))
            || form.LblGeneration->Tag == last)
            return;
        last = form.LblGeneration->Tag;
        if (onGeneration)
            onGeneration(last);
        const auto due = actions.find(last);
        if (due != actions.end()) {
            for (const std::function<void()> &action : due->second)
                QTimer::singleShot(0, &form, action);
        }
    }

    TForm1 &form;
    int last = -1;
    std::map<int, std::vector<std::function<void()>>> actions;
    EventWatch labelPaints;
};

class WindowFaults : public SeededWindowTest {};

// ---------------------------------------------------------------- disabled buttons

struct DisabledButtonCase {
    const char *name;
    QPushButton *TForm1::*button;
    Gesture gesture;
    // The counted generations after which the gesture is made.
    std::vector<int> generations;
};

class DisabledButton : public WindowFaults, public ::testing::WithParamInterface<DisabledButtonCase> {};

TEST_P(DisabledButton, IgnoresTheUsersGesturesDuringARun)
{
    constexpr int LoopSize = 5;
    const DisabledButtonCase &c = GetParam();
    QPushButton *button = form.get()->*c.button;
    form->EditLoopSize->Tag = LoopSize;

    GenerationWatch watch(*form);
    for (int generation : c.generations)
        watch.at(generation, [button, &c] { gestureOn(button, c.gesture); });
    int pressesWhileDisabled = 0;
    EventWatch presses({button}, {QEvent::MouseButtonPress, QEvent::MouseButtonDblClick},
                       [&](QWidget *) { pressesWhileDisabled += !button->isEnabled(); });
    int runStarts = 0;
    EventWatch labelPaints({form->LblGeneration}, {QEvent::Paint}, [&](QWidget *) {
        runStarts += form->LblGeneration->text() == QLatin1String("Please Wait...");
    });

    gestureOn(form->Button1, Gesture::Click);
    if (c.gesture == Gesture::Press)
        gestureOn(button, Gesture::Release);
    QApplication::processEvents();

    // Each gesture reached the button while it was disabled (the second
    // press of a double click as a double click) ...
    const int pressesPerGesture = c.gesture == Gesture::DoubleClick ? 2 : 1;
    EXPECT_EQ(pressesWhileDisabled, pressesPerGesture * static_cast<int>(c.generations.size()));
    // ... and changed nothing: one run, no reset, the population bit for bit
    // that of a run nobody disturbed.
    EXPECT_EQ(runStarts, 1);
    EXPECT_EQ(form->LblGeneration->Tag, LoopSize);
    EXPECT_EQ(form->LblGeneration->text(), "generation005");
    EXPECT_TRUE(form->Button1->isEnabled());
    EXPECT_TRUE(form->Button2->isEnabled());
    const auto undisturbed = replayedSearch(SeedSlowSearch);
    runGenerations(*undisturbed, LoopSize);
    EXPECT_EQ(differenceBetween(stateOf(FormPopulation()), stateOf(*undisturbed)), "");

    // The same gesture while idle does act, so the run's gestures were not
    // simply lost on the way.
    if (c.gesture == Gesture::Press || c.gesture == Gesture::ClickWithoutPause)
        return;
    gestureOn(button, c.gesture);
    if (button == form->Button1)
        EXPECT_GT(form->LblGeneration->Tag, LoopSize);
    else
        EXPECT_EQ(form->LblGeneration->Tag, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Gestures, DisabledButton,
    ::testing::Values(
        DisabledButtonCase{"ExecuteClicked", &TForm1::Button1, Gesture::Click, {1, 3, 5}},
        DisabledButtonCase{"ResetClicked", &TForm1::Button2, Gesture::Click, {1, 3, 5}},
        DisabledButtonCase{"ExecuteDoubleClicked", &TForm1::Button1, Gesture::DoubleClick, {2, 4}},
        DisabledButtonCase{"ResetDoubleClicked", &TForm1::Button2, Gesture::DoubleClick, {2, 4}},
        // "Exexute" double-clicked: the first click starts the run, the
        // second arrives during it.
        DisabledButtonCase{"ExecuteDoubleClickedToStart", &TForm1::Button1, Gesture::ClickWithoutPause, {1}},
        // Pressed in the run's last pass of the event loop, released once the
        // buttons are enabled again.
        DisabledButtonCase{"ExecutePressedDuringReleasedAfter", &TForm1::Button1, Gesture::Press, {5}},
        DisabledButtonCase{"ResetPressedDuringReleasedAfter", &TForm1::Button2, Gesture::Press, {5}}),
    [](const ::testing::TestParamInfo<DisabledButtonCase> &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- close requests

enum class CloseKind {
    // QWidget::close(), as a program asks.
    Program,
    // A spontaneous close event through the window system interface, as the
    // window manager's close button sends it.
    WindowSystem,
};

struct CloseCase {
    const char *name;
    std::uint32_t seed;
    int loopSize;
    std::vector<std::pair<int, CloseKind>> requests; // after which generation, how
};

class CloseDuringARun : public WindowFaults, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(CloseDuringARun, IsCarriedOutOnceWhenTheRunReturns)
{
    const CloseCase &c = GetParam();
    startWindow(c.seed);
    form->EditLoopSize->Tag = c.loopSize;

    GenerationWatch watch(*form);
    int generationsShownHidden = 0;
    watch.onGeneration = [&](int) { generationsShownHidden += !form->isVisible(); };
    int requestsGranted = 0;
    for (const auto &[generation, kind] : c.requests) {
        watch.at(generation, [this, kind = kind, &requestsGranted] {
            const bool closed = kind == CloseKind::Program ? form->close() : form->windowHandle()->close();
            requestsGranted += closed;
        });
    }
    int hidesWhileRunning = 0;
    EventWatch hides({form.get()}, {QEvent::Hide}, [&](QWidget *) { hidesWhileRunning += form->isRunning(); });

    // A widget-level click: nothing but the run comes between the press of
    // the button and the return of the click.
    QTest::mouseClick(form->Button1, Qt::LeftButton);
    const bool hiddenOnReturn = !form->isVisible();
    QApplication::processEvents();

    EXPECT_EQ(requestsGranted, 0);
    EXPECT_EQ(generationsShownHidden, 0);
    EXPECT_TRUE(hiddenOnReturn);
    EXPECT_EQ(hides.count, 1);
    EXPECT_EQ(hidesWhileRunning, 0);
    EXPECT_FALSE(form->isRunning());
    // The run neither looked for the request nor stopped early.
    if (FormPopulation().Elite().Fitness() < StopFitness)
        EXPECT_EQ(form->LblGeneration->Tag, c.loopSize);
    else
        EXPECT_LT(form->LblGeneration->Tag, c.loopSize);

    // Closing the closed window changes nothing.
    EXPECT_TRUE(form->close());
    QApplication::processEvents();
    EXPECT_EQ(hides.count, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Requests, CloseDuringARun,
    ::testing::Values(
        CloseCase{"FromTheWindowSystem", SeedSlowSearch, 5, {{2, CloseKind::WindowSystem}}},
        CloseCase{"TwiceFromTheWindowSystem", SeedSlowSearch, 5, {{1, CloseKind::WindowSystem}, {4, CloseKind::WindowSystem}}},
        CloseCase{"TwiceInOnePass", SeedSlowSearch, 5, {{3, CloseKind::Program}, {3, CloseKind::WindowSystem}}},
        // During the run's last pass of the event loop.
        CloseCase{"AfterTheLastGeneration", SeedSlowSearch, 5, {{5, CloseKind::WindowSystem}}},
        CloseCase{"RunEndingAtTheGoal", SeedQuickGoal, 300, {{2, CloseKind::WindowSystem}, {10, CloseKind::Program}}}),
    [](const ::testing::TestParamInfo<CloseCase> &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- resets

TEST_F(WindowFaults, TwoHundredResetsKeepOnePopulationOfTheLastAcceptedSizeAndASteadyHeap)
{
    // One round of typed sizes, ending where it starts; the population takes
    // 1..200 and keeps its size for anything else, and the field gives 50 for
    // text that is no size.
    struct Typed {
        const char *text;
        int size;
    };
    const Typed round[] = {
        {"20", 20}, {"500", 20}, {"0", 50},  {"9999", 50}, {"200", 200},
        {"1", 1},   {"abc", 50}, {"-3", 50}, {"73", 73},   {"50", 50},
    };
    constexpr int Rounds = 20;

    // A counter that is not 0 yet.
    form->EditLoopSize->Tag = 3;
    gestureOn(form->Button1, Gesture::Click);
    ASSERT_EQ(form->LblGeneration->Tag, 3);

    HeapSteps heapAfterRounds;
    int resets = 0;
    for (int r = 0; r < Rounds; ++r) {
        for (std::size_t i = 0; i < std::size(round); ++i) {
            const Typed &typed = round[i];
            SCOPED_TRACE(std::string("round ") + std::to_string(r) + ", typed \"" + typed.text + "\"");
            typeInto(form->EditPopSize, QString::fromLatin1(typed.text));
            // Every round draws the same populations and so shows the same
            // fitness texts: Qt keeps caches of laid-out text that grow with
            // every new one.
            form->Reseed(static_cast<std::uint32_t>(i), 0);
            gestureOn(form->Button2, Gesture::Click);
            ++resets;
            ASSERT_EQ(FormPopulation().Count(), typed.size);
            // Exactly Count individuals are held, besides the elite.
            ASSERT_NO_THROW(FormPopulation().Items(typed.size - 1));
            ASSERT_THROW(FormPopulation().Items(typed.size), std::out_of_range);
            ASSERT_GT(FormPopulation().Elite().Fitness(), 0.0);
            ASSERT_EQ(form->LblGeneration->Tag, 0);
        }
        // Typing keeps every keystroke in the field's undo history, which
        // only setText empties; the text and the working value stay.
        form->EditPopSize->setText(form->EditPopSize->text());
        QApplication::processEvents();
        heapAfterRounds.sample();
    }
    EXPECT_EQ(form->EditPopSize->Tag, 50);
    EXPECT_EQ(form->LblGeneration->text(), "generation003");
    // A genotype kept per reset would add ten of them, over 1.5 KB, a round.
    EXPECT_LE(heapAfterRounds.medianStep(), HeapStepNoise);
    std::printf("resets: %d; live heap after the first round of %zu: %lld bytes, after the last %lld bytes, "
                "the median round adds %lld bytes\n",
                resets, std::size(round), heapAfterRounds.first(), heapAfterRounds.last(), heapAfterRounds.medianStep());

    form->EditLoopSize->Tag = 1;
    gestureOn(form->Button1, Gesture::Click);
    EXPECT_EQ(form->LblGeneration->text(), "generation001");
}

// ---------------------------------------------------------------- fields during a run

struct LoopBoundCase {
    const char *name;
    const char *typed;
    bool leaveField;
    int generations;
};

class LoopBoundTypedDuringARun : public WindowFaults, public ::testing::WithParamInterface<LoopBoundCase> {};

TEST_P(LoopBoundTypedDuringARun, IsTheBoundFromTheNextCheckOn)
{
    constexpr int TypedAfter = 40;
    const LoopBoundCase &c = GetParam();
    ASSERT_EQ(form->EditLoopSize->Tag, 300);
    GenerationWatch watch(*form);
    watch.at(TypedAfter, [this, &c] {
        typeInto(form->EditLoopSize, QString::fromLatin1(c.typed));
        if (c.leaveField)
            QTest::keyClick(form->EditLoopSize, Qt::Key_Tab);
    });
    gestureOn(form->Button1, Gesture::Click);
    ASSERT_LT(FormPopulation().Elite().Fitness(), StopFitness);
    EXPECT_EQ(form->LblGeneration->Tag, c.generations);
}

INSTANTIATE_TEST_SUITE_P(
    TypedAfterGeneration40Of300, LoopBoundTypedDuringARun,
    ::testing::Values(LoopBoundCase{"BelowTheGenerationsDone", "20", true, 40},
                      LoopBoundCase{"EqualToTheGenerationsDone", "40", true, 40},
                      LoopBoundCase{"OneMore", "41", true, 41}, LoopBoundCase{"Larger", "60", true, 60},
                      LoopBoundCase{"NotANumberGivesTheFallback", "x", true, 300},
                      // Taken up only when the field is left.
                      LoopBoundCase{"FieldNotLeft", "20", false, 300}),
    [](const ::testing::TestParamInfo<LoopBoundCase> &info) { return std::string(info.param.name); });

TEST_F(WindowFaults, RunOf9999GenerationsServesTheEventLoopAndTakesUpEveryEdit)
{
    constexpr int LongRun = 9999;
    // With 50 individuals nearly every seed reaches the goal long before,
    // and the run with its replay would take close to a minute under the
    // sanitizers.
    constexpr int LongRunPopulation = 10;
    constexpr int SettlingGenerations = 100;
    startWindow(SeedLongSearch);
    typeInto(form->EditPopSize, QString::number(LongRunPopulation));
    gestureOn(form->Button2, Gesture::Click);
    ASSERT_EQ(FormPopulation().Count(), LongRunPopulation);
    typeInto(form->EditLoopSize, QString::number(LongRun));

    // The edits, each typed after `generation` and left by Tab or by a click
    // elsewhere; the rates the following generations use.
    struct Edit {
        int generation;
        EditField *TForm1::*field;
        const char *typed;
        bool leaveByTab;
        int crossRate;
        int mutationRate;
    };
    const Edit edits[] = {
        {1000, &TForm1::EditCrossRate, "50", true, 50, 1},
        {2500, &TForm1::EditMutationRate, "3", false, 50, 3},
        // The same bound again, and a rate that falls back.
        {4000, &TForm1::EditLoopSize, "9999", true, 50, 3},
        {4000, &TForm1::EditCrossRate, "abc", false, 80, 3},
        {6000, &TForm1::EditMutationRate, "1.9", true, 80, 1},
        {8000, &TForm1::EditCrossRate, "95", false, 95, 1},
    };
    GenerationWatch watch(*form);
    for (const Edit &edit : edits) {
        watch.at(edit.generation, [this, &edit] {
            EditField *field = form.get()->*edit.field;
            typeInto(field, QString::fromLatin1(edit.typed));
            if (edit.leaveByTab)
                QTest::keyClick(field, Qt::Key_Tab);
            else
                QTest::mouseClick(form->EditPopSize, Qt::LeftButton);
        });
    }
    // Snapshots just after each edit is first used.
    std::map<int, PopulationState> snapshots;
    // Every hundred generations from the hundredth on.
    HeapSteps heapEvery100;
    int generationsWithATick = 0;
    int ticks = 0;
    int ticksAtLastGeneration = 0;
    watch.onGeneration = [&](int generation) {
        if (ticks > ticksAtLastGeneration)
            ++generationsWithATick;
        ticksAtLastGeneration = ticks;
        for (const Edit &edit : edits) {
            if (generation == edit.generation + 1)
                snapshots[generation] = stateOf(FormPopulation());
        }
        if (generation >= SettlingGenerations && generation % 100 == 0)
            heapEvery100.sample();
    };
    // Fires on every pass of the event loop, which only the run can serve.
    QTimer ticker;
    ticker.setInterval(0);
    QObject::connect(&ticker, &QTimer::timeout, [&] { ticks += form->isRunning(); });
    ticker.start();

    const auto started = std::chrono::steady_clock::now();
    gestureOn(form->Button1, Gesture::Click);
    const double seconds = secondsSince(started);
    ticker.stop();

    ASSERT_LT(FormPopulation().Elite().Fitness(), StopFitness) << "the seed now reaches the goal within the long run";
    EXPECT_EQ(form->LblGeneration->Tag, LongRun);
    EXPECT_EQ(form->LblGeneration->text(), "generation9999");
    // Between every two generations, and after the last, the loop was served.
    EXPECT_EQ(generationsWithATick, LongRun - 1);
    EXPECT_GE(ticks, LongRun);

    const auto replay = replayedSearch(SeedLongSearch, LongRunPopulation);
    int done = 0;
    int crossRate = 80;
    int mutationRate = 1;
    for (std::size_t i = 0; i < std::size(edits); ++i) {
        const Edit &edit = edits[i];
        runGenerations(*replay, edit.generation - done, crossRate, mutationRate);
        done = edit.generation;
        crossRate = edit.crossRate;
        mutationRate = edit.mutationRate;
        if (i + 1 < std::size(edits) && edits[i + 1].generation == done)
            continue;
        runGenerations(*replay, 1, crossRate, mutationRate);
        ++done;
        EXPECT_EQ(differenceBetween(snapshots[done], stateOf(*replay)), "") << "after generation " << done;
    }
    runGenerations(*replay, LongRun - done, crossRate, mutationRate);
    EXPECT_EQ(differenceBetween(stateOf(FormPopulation()), stateOf(*replay)), "");

    // A generation frees what it allocates. A block kept per generation,
    // even the smallest (32 bytes), would add 3.2 KB every hundred; what the
    // edits add (the fields' undo histories, Qt's text once drawn) comes
    // in the few hundreds that hold one.
    EXPECT_LE(heapEvery100.medianStep(), HeapStepNoise);
    std::printf("long run: %d generations of %d in %.2f s, %d timer ticks; live heap after %d generations %lld bytes, "
                "after the last %lld bytes, the median hundred generations add %lld bytes\n",
                LongRun, LongRunPopulation, seconds, ticks, SettlingGenerations, heapEvery100.first(),
                heapEvery100.last(), heapEvery100.medianStep());
}

} // namespace
