// The progress line's text: the exact search's generation of its limit, and
// for a run that restarts, the restarts, the best candidate at full
// resolution and a guess at the time left from the populations ended so far.
#include "ProgressLine.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

struct RestartLineCase {
    const char *name;
    RestartProgress progress;
    double elapsedSeconds;
    const char *line;
};

void PrintTo(const RestartLineCase &c, std::ostream *out)
{
    *out << c.name;
}

class RestartLine : public testing::TestWithParam<RestartLineCase> {};

TEST_P(RestartLine, SaysWhereTheRunStandsAndGuessesTheTimeLeft)
{
    EXPECT_EQ(ProgressLine::restartLine(GetParam().progress, GetParam().elapsedSeconds), GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, RestartLine,
    testing::Values(
        // Before a population has ended nothing is known of the pace or the best.
        RestartLineCase{"BeforeTheFirstRestart", {0, 25, 0.0, 0.0}, 0.4,
                        "restart 0 of 25, no candidate yet, 0:00 elapsed, time left unknown"},
        // 4 populations in 10 s: 26 take 65 s, 53 of them still to come after 12 s.
        RestartLineCase{"AtTheMeanPaceSoFar", {4, 25, 0.98862, 10.0}, 12.0,
                        "restart 4 of 25, best full-res 0.988620, 0:12 elapsed, about 0:53 left"},
        // A last population slower than the others leaves nothing to promise.
        RestartLineCase{"PastTheGuess", {8, 8, 0.5, 8.0}, 9.6,
                        "restart 8 of 8, best full-res 0.500000, 0:10 elapsed, about 0:00 left"},
        RestartLineCase{"Hours", {100, 200, 0.75, 3600.0}, 3600.0,
                        "restart 100 of 200, best full-res 0.750000, 1:00:00 elapsed, about 1:00:36 left"}),
    [](const testing::TestParamInfo<RestartLineCase> &info) { return info.param.name; });

TEST(GenerationLine, StaysTheExactSearchsLine)
{
    EXPECT_EQ(ProgressLine::generationLine(13, 300, 0.5), "generation 13 of 300, best fitness 0.500000");
}

} // namespace
