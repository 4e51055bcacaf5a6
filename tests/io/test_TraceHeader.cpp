/*
 * Checks that a trace's header line names what its columns hold for the search that wrote it.
 * Small builders produce the configurations, a parameterised test compares complete header
 * strings, and a final test covers the restart field on the data lines. In these cases the fitness
 * names follow the measure and its options, while the exact search keeps the short names for
 * position and angle. The restart column comes last, and a restart count or a stall limit alone
 * does not bring it.
 */
#include "TraceWriter.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The name becomes the suffix of the test's name, so it must be unique and hold only letters,
// digits or underscores.
struct HeaderCase {
    const char *name;
    SearchConfiguration configuration;
    const char *header;
};

SearchConfiguration correlation(bool pyramid, bool cornerOcclusion)
{
    SearchConfiguration configuration;
    configuration.bitsPerCoordinate = 12;
    configuration.measure = FitnessMeasure::Correlation;
    configuration.correlation.pyramid = pyramid;
    configuration.correlation.cornerOcclusion = cornerOcclusion;
    return configuration;
}

SearchConfiguration finerDifferences()
{
    // The measure is left at its default, for which the table expects the sad columns.
    SearchConfiguration configuration;
    configuration.bitsPerCoordinate = 10;
    return configuration;
}

// Takes the configuration by value, so a shared preset such as ExactSearch is not changed by the
// caller's case.
SearchConfiguration restarting(SearchConfiguration configuration, int restarts, int stall)
{
    configuration.restarts = restarts;
    configuration.run.stallGenerations = stall;
    return configuration;
}

// The fixture needs no state: the whole case arrives through GetParam.
class TraceHeaderFor : public testing::TestWithParam<HeaderCase> {};

// Traces written before a measure was added keep their headers byte for byte.
TEST_P(TraceHeaderFor, NamesWhatTheColumnsHold)
{
    EXPECT_EQ(traceHeaderFor(GetParam().configuration), GetParam().header);
}

INSTANTIATE_TEST_SUITE_P(
    Measures, TraceHeaderFor,
    testing::Values(
        HeaderCase{"Exact", ExactSearch, "generation,best_fitness,mean_fitness,x,y,scale,angle"},
        HeaderCase{"FinerDifferences", finerDifferences(),
                   "generation,best_fitness_sad,mean_fitness_sad,shift_x_px,shift_y_px,scale,angle_signed_deg"},
        HeaderCase{"Correlation", correlation(false, false),
                   "generation,best_fitness_half_ncc_plus_half,mean_fitness_half_ncc_plus_half,shift_x_px,"
                   "shift_y_px,scale,angle_signed_deg"},
        HeaderCase{"Shrunk", correlation(true, false),
                   "generation,best_fitness_shrunk_half_ncc_plus_half,mean_fitness_shrunk_half_ncc_plus_half,"
                   "shift_x_px,shift_y_px,scale,angle_signed_deg"},
        HeaderCase{"CornerTolerant", correlation(false, true),
                   "generation,best_fitness_half_corner_tolerant_ncc_plus_half,"
                   "mean_fitness_half_corner_tolerant_ncc_plus_half,shift_x_px,shift_y_px,scale,angle_signed_deg"},
        HeaderCase{"ShrunkCornerTolerant", correlation(true, true),
                   "generation,best_fitness_shrunk_half_corner_tolerant_ncc_plus_half,"
                   "mean_fitness_shrunk_half_corner_tolerant_ncc_plus_half,shift_x_px,shift_y_px,scale,"
                   "angle_signed_deg"},
        // Only a search that restarts numbers its populations.
        HeaderCase{"RobustPreset", RobustSearch(721, 175),
                   "generation,best_fitness_shrunk_half_corner_tolerant_ncc_plus_half,"
                   "mean_fitness_shrunk_half_corner_tolerant_ncc_plus_half,shift_x_px,shift_y_px,scale,"
                   "angle_signed_deg,restart"},
        HeaderCase{"ExactGenomeRestarting", restarting(ExactSearch, 3, 20),
                   "generation,best_fitness,mean_fitness,x,y,scale,angle,restart"},
        HeaderCase{"RestartsWithoutAStall", restarting(ExactSearch, 3, 0),
                   "generation,best_fitness,mean_fitness,x,y,scale,angle"},
        HeaderCase{"StallWithoutRestarts", restarting(correlation(false, false), 0, 20),
                   "generation,best_fitness_half_ncc_plus_half,mean_fitness_half_ncc_plus_half,shift_x_px,"
                   "shift_y_px,scale,angle_signed_deg"}),
    [](const testing::TestParamInfo<HeaderCase> &info) { return info.param.name; });

// Each line keeps as many fields as the header: the answer's restart is empty.
TEST(TraceRestartColumn, IsTheRestartNumberOrEmptyOnTheAnswersLine)
{
    // Restart 0 is a real number and is written out; only a missing value leaves the field empty.
    EXPECT_EQ(withRestartColumn("7,0.5,0.25,1,2,1,0", 0), "7,0.5,0.25,1,2,1,0,0");
    EXPECT_EQ(withRestartColumn("7,0.5,0.25,1,2,1,0", 12), "7,0.5,0.25,1,2,1,0,12");
    // The separator is still added, which keeps this line at eight fields like the header with its
    // restart column.
    EXPECT_EQ(withRestartColumn("answer,0.5,,1,2,1,0", std::nullopt), "answer,0.5,,1,2,1,0,");
}

} // namespace
