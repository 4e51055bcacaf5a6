// A fixture holding the real main window, started from a known seed so
// that its search is known; any Qt warning during a test fails it.
#pragma once

#include "PopulationReplay.h"
#include "QtTestSupport.h"
#include "Unit1.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

// Seeds found by replaying the window's search without a window: with 50
// individuals SeedQuickGoal first reaches the goal after 30 generations and
// SeedSlowSearch after 2022. Tests that rely on this say so when it no
// longer holds.
inline constexpr std::uint32_t SeedQuickGoal = 28;
inline constexpr std::uint32_t SeedSlowSearch = 26;

// Replaces `window` with a new one shown from `seed`: the settings are the
// defaults and earlier warnings are forgotten.
template <class Window>
void StartSeededWindow(std::unique_ptr<Window> &window, std::uint32_t seed)
{
    window.reset();
    qtWarnings().clear();
    window = std::make_unique<Window>(nullptr, ClockSeed{seed, 0});
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    // Paints still due from showing the window are not the test's.
    QApplication::processEvents();
}

// The population of the one main window's search.
inline TPopulation &FormPopulation()
{
    return Form1->searchEngine().population();
}

class SeededWindowTest : public ::testing::Test {
protected:
    void SetUp() override { startWindow(SeedSlowSearch); }

    void TearDown() override
    {
        form.reset();
        EXPECT_TRUE(qtWarnings().isEmpty()) << qtWarnings().join(QLatin1Char('\n')).toStdString();
    }

    void startWindow(std::uint32_t seed) { StartSeededWindow(form, seed); }

    std::unique_ptr<TForm1> form;
};
