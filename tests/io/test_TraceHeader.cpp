#include "TraceWriter.h"

#include <gtest/gtest.h>

#include <string>

namespace {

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
    SearchConfiguration configuration;
    configuration.bitsPerCoordinate = 10;
    return configuration;
}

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
                   "angle_signed_deg"}),
    [](const testing::TestParamInfo<HeaderCase> &info) { return info.param.name; });

} // namespace
