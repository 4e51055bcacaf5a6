// The window's search commands, seeds, chart, status bar and legend.
#include "ShellTest.h"

namespace {

// ---------------------------------------------------------------- search actions

TEST_F(Shell, StepMakesOneGenerationAndShowsItAsARunWould)
{
    auto replay = replayedSearch(SeedSlowSearch);
    for (int generation = 1; generation <= 3; ++generation) {
        window->actions().step->trigger();
        runGenerations(*replay, 1);
        EXPECT_EQ(stateOf(form().searchEngine()), stateOf(*replay));
        EXPECT_EQ(form().LblGeneration->text(), QString::asprintf("generation%03d", generation));
        EXPECT_EQ(window->status().generation->text(), QStringLiteral("Generation %1").arg(generation));
    }
    EXPECT_EQ(window->history().records().size(), 4u);
    EXPECT_TRUE(window->actions().execute->isEnabled());
    EXPECT_FALSE(window->actions().stop->isEnabled());
}

TEST_F(Shell, RobustModeSearchesWithTheFineGenomeUntilItIsTurnedOff)
{
    const auto isFine = [this] {
        return dynamic_cast<const FinePlacementGenome *>(&form().searchEngine().population().Elite()) != nullptr;
    };
    window->actions().robust->trigger();
    ASSERT_TRUE(window->actions().robust->isChecked());
    EXPECT_TRUE(isFine());
    EXPECT_EQ(form().LblGeneration->Tag, 0);
    setLoopSize(40);
    form().Button1->click();
    EXPECT_TRUE(isFine());
    EXPECT_GT(form().LblGeneration->Tag, 0);
    EXPECT_TRUE(window->status().placement->text().startsWith(QStringLiteral("Best: centre (")));

    window->actions().robust->trigger();
    EXPECT_FALSE(isFine());
    EXPECT_EQ(form().searchEngine().population().Count(), 50);
}

TEST_F(Shell, StopEndsTheRunAfterTheCurrentGeneration)
{
    setLoopSize(300);
    int shown = 0;
    bool stopEnabledDuringRun = false;
    form().onGeneration = [&, chain = form().onGeneration](const TPopulation &population) {
        chain(population);
        if (++shown == 7) {
            stopEnabledDuringRun = window->actions().stop->isEnabled();
            QTest::keyClick(window.get(), Qt::Key_Escape);
        }
    };
    QTest::keyClick(window.get(), Qt::Key_F5);
    EXPECT_TRUE(stopEnabledDuringRun);
    EXPECT_FALSE(form().isRunning());
    EXPECT_EQ(form().LblGeneration->Tag, 7);
    EXPECT_EQ(form().LblGeneration->text(), "generation007");
    EXPECT_TRUE(form().Button1->isEnabled());
    // The next run starts afresh, not stopped at once.
    setLoopSize(2);
    form().onGeneration = nullptr;
    QTest::keyClick(window.get(), Qt::Key_F5);
    EXPECT_EQ(form().LblGeneration->Tag, 9);
}

struct CloseCase {
    const char *name;
    bool stopAfterClose;
    bool windowLost; // the native window destroyed instead of a close request
    int expectedGenerations;
};

class CloseDuringARun : public Shell, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(CloseDuringARun, EndsTheWindowWhenTheRunEnds)
{
    const CloseCase &c = GetParam();
    setLoopSize(12);
    int shown = 0;
    bool visibleAfterRequest = false;
    form().onGeneration = [&, chain = form().onGeneration](const TPopulation &population) {
        chain(population);
        if (++shown != 4)
            return;
        if (c.windowLost)
            window->nativeWindowLost();
        else
            window->close();
        visibleAfterRequest = window->isVisible();
        if (c.stopAfterClose)
            window->actions().stop->trigger();
    };
    window->actions().execute->trigger();
    EXPECT_TRUE(visibleAfterRequest);
    EXPECT_EQ(form().LblGeneration->Tag, c.expectedGenerations);
    EXPECT_FALSE(window->isVisible());
}

INSTANTIATE_TEST_SUITE_P(
    Requests, CloseDuringARun,
    ::testing::Values(CloseCase{"CloseWaitsForTheRun", false, false, 12},
                      CloseCase{"StopMakesTheEndComeNow", true, false, 4},
                      CloseCase{"LostWindowStopsAfterTheCurrentGeneration", false, true, 4}),
    [](const ::testing::TestParamInfo<CloseCase> &info) { return std::string(info.param.name); });

TEST_F(Shell, LostWindowWhileIdleClosesAtOnce)
{
    window->nativeWindowLost();
    QApplication::processEvents();
    EXPECT_FALSE(window->isVisible());
}

// ---------------------------------------------------------------- seeds

// Without a given seed the window's search starts as the program always has:
// from the clock's tick count and today's day number, shown so that the run
// can be repeated.
TEST(ShellStart, AWindowWithoutASeedIsSeededFromTheClock)
{
    const std::uint32_t ticksBefore = TickCount();
    MainWindow window;
    const std::array<std::uint32_t, 4> key = window.form()->searchEngine().clockKey();
    EXPECT_EQ(key[1], LocalDayNumber());
    EXPECT_LT(key[0] - ticksBefore, 600000u) << "ticks of the window's start";
    EXPECT_EQ(key[2], key[0]);
    EXPECT_EQ(key[3], key[1]);
    EXPECT_EQ(window.seed(), (ClockSeed{key[0], key[1]}));

    // The same key gives the same first population as a search seeded with it.
    SearchEngine replay;
    replay.setPictures(StoredPicture(), StoredTemplate());
    replay.reseedWithClockKey(key[0], key[1]);
    replay.start(50);
    EXPECT_EQ(stateOf(window.form()->searchEngine()), stateOf(replay));
}

TEST_F(Shell, SeedDialogSetsTheSeedShownAndTheClockButtonOffersANumber)
{
    EXPECT_EQ(window->status().seed->text(), QStringLiteral("Seed %1").arg(SeedSlowSearch));
    whenDialogOpens<SeedDialog>([](SeedDialog *dialog) {
        dialog->clockButton->click();
        EXPECT_TRUE(parseSeedText(dialog->seedField->text()).has_value());
        dialog->seedField->setText(QStringLiteral("12x"));
        EXPECT_FALSE(dialog->okButton->isEnabled());
        dialog->seedField->setText(QStringLiteral("4000000000/45000"));
        dialog->okButton->click();
    });
    window->actions().seed->trigger();
    EXPECT_EQ(window->seed(), (ClockSeed{4000000000u, 45000u}));
    EXPECT_EQ(window->status().seed->text(), QStringLiteral("Seed 4000000000/45000"));
    EXPECT_EQ(form().searchEngine().clockKey(), (std::array<std::uint32_t, 4>{4000000000u, 45000u, 4000000000u, 45000u}));

    whenDialogOpens<SeedDialog>([](SeedDialog *dialog) { dialog->reject(); });
    window->actions().seed->trigger();
    EXPECT_EQ(window->seed(), (ClockSeed{4000000000u, 45000u}));
}

TEST_F(Shell, TheSameSeedChosenTwiceGivesTheSameRun)
{
    setLoopSize(25);
    std::vector<std::vector<GenerationRecord>> runs;
    for (int attempt = 0; attempt < 2; ++attempt) {
        whenDialogOpens<SeedDialog>([](SeedDialog *dialog) {
            dialog->seedField->setText(QStringLiteral("777"));
            dialog->okButton->click();
        });
        window->actions().seed->trigger();
        window->actions().execute->trigger();
        runs.push_back(window->history().records());
        // Something else in between, so the second seed has work to do.
        window->actions().step->trigger();
    }
    ASSERT_EQ(runs[0].size(), runs[1].size());
    for (std::size_t i = 0; i < runs[0].size(); ++i)
        EXPECT_EQ(runs[0][i].traceLine, runs[1][i].traceLine) << "generation " << i;
}

TEST(SeedText, ReadsWhatItWritesAndRefusesTheRest)
{
    for (const ClockSeed seed : {ClockSeed{0, 0}, ClockSeed{26, 0}, ClockSeed{4294967295u, 0}, ClockSeed{1800000, 46372}}) {
        EXPECT_EQ(parseSeedText(seedText(seed)), seed);
        EXPECT_EQ(parseSeedText(QStringLiteral("  %1 ").arg(seedText(seed))), seed);
    }
    EXPECT_EQ(seedText(ClockSeed{26, 0}), "26");
    for (const char *bad : {"", "-1", "4294967296", "1/2/3", "12a", "1.5", "/4", "+7"})
        EXPECT_FALSE(parseSeedText(QString::fromLatin1(bad)).has_value()) << bad;
}

// ---------------------------------------------------------------- chart and status

TEST_F(Shell, ChartHoldsBestAndMeanOfEveryGenerationOfASeededRunAndClearsOnReset)
{
    setLoopSize(20);
    auto replay = replayedSearch(SeedSlowSearch);
    window->actions().execute->trigger();
    const std::vector<GenerationRecord> &records = window->history().records();
    ASSERT_EQ(records.size(), 21u);
    for (int generation = 0; generation <= 20; ++generation) {
        const TPopulation &population = replay->population();
        double sum = 0.0;
        for (int i = 0; i < population.Count(); ++i)
            sum += population.Items(i).Fitness();
        EXPECT_EQ(records[generation].generation, generation);
        EXPECT_EQ(records[generation].best, population.Elite().Fitness()) << generation;
        EXPECT_EQ(records[generation].mean, sum / population.Count()) << generation;
        runGenerations(*replay, 1);
    }
    EXPECT_TRUE(window->status().rate->text().contains(QRegularExpression("^[0-9]+ evaluations/s$")))
        << window->status().rate->text().toStdString();

    // The chart draws both lines in their colours.
    const QImage chart = window->chart()->grab().toImage();
    int best = 0;
    int mean = 0;
    for (int y = 0; y < chart.height(); ++y) {
        for (int x = 0; x < chart.width(); ++x) {
            best += chart.pixel(x, y) == ChartBestColour.rgb();
            mean += chart.pixel(x, y) == ChartMeanColour.rgb();
        }
    }
    EXPECT_GT(best, 100);
    EXPECT_GT(mean, 100);

    window->actions().reset->trigger();
    EXPECT_EQ(window->history().records().size(), 1u);
}

TEST_F(Shell, StatusShowsTheBestPlacementByItsCentreScaleAndSignedAngle)
{
    auto &elite = const_cast<TGenoTypeMatch &>(
        static_cast<const TGenoTypeMatch &>(form().searchEngine().population().Elite()));
    for (const auto &[angle, shown] : {std::pair{350.5, "-9.5"}, std::pair{4.3, "+4.3"}}) {
        elite.FPosX = 100;
        elite.FPosY = 20;
        elite.FScale = 1.5;
        elite.FAngle = angle;
        window->form()->onPopulationStarted(); // shows the status anew
        EXPECT_EQ(window->status().placement->text().toStdString(),
                  QStringLiteral("Best: centre (116.0, 36.0), scale 1.500, angle %1\u00b0").arg(QLatin1String(shown)).toStdString());
    }
}

// ---------------------------------------------------------------- legend

TEST_F(Shell, LegendLiesOverThePictureCornerWithoutTouchingTheFormsPixels)
{
    const QRect surface(form().PaintBox1->mapTo(window.get(), QPoint(0, 0)), form().PaintBox1->size());
    const QRect expected = LegendRect(surface.size()).translated(surface.topLeft());
    EXPECT_EQ(window->legend()->geometry(), expected);
    EXPECT_EQ(QApplication::widgetAt(window->mapToGlobal(expected.center())), form().PaintBox1)
        << "the legend lets the mouse through";

    QImage legendAlone(LegendSize(), QImage::Format_RGB32);
    {
        QPainter canvas(&legendAlone);
        DrawLegend(canvas, QPoint(0, 0));
    }
    // Over the picture after a generation repainted the surface at once.
    window->actions().step->trigger();
    const QImage shown = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(shown.copy(expected), legendAlone);
    // The surface itself still draws only the search.
    const QImage drawn = form().PaintBox1->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const TEvalFitness &evaluator = form().searchEngine().evaluator();
    EXPECT_EQ(drawn, RenderSearchResult(evaluator.FGrayPicture, form().searchEngine().population(), TRect{0, 0, 32, 32}));

    window->actions().legend->trigger();
    EXPECT_FALSE(window->legend()->isVisible());
}

} // namespace
