#include "TraceWriter.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct HeaderCase {
    const char *name;
    SearchComponents components;
    const char *header;
};

SearchComponents correlation(bool pyramid, bool cornerOcclusion)
{
    SearchComponents components;
    components.bitsPerCoordinate = 12;
    components.invariantFitness = true;
    components.pyramid = pyramid;
    components.cornerOcclusion = cornerOcclusion;
    return components;
}

SearchComponents finerDifferences()
{
    SearchComponents components;
    components.bitsPerCoordinate = 10;
    return components;
}

class TraceHeaderFor : public testing::TestWithParam<HeaderCase> {};

// Traces written before a measure was added keep their headers byte for byte.
TEST_P(TraceHeaderFor, NamesWhatTheColumnsHold)
{
    EXPECT_EQ(traceHeaderFor(GetParam().components), GetParam().header);
}

INSTANTIATE_TEST_SUITE_P(
    Measures, TraceHeaderFor,
    testing::Values(
        HeaderCase{"Exact", ExactSearchComponents, "generation,best_fitness,mean_fitness,x,y,scale,angle"},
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
