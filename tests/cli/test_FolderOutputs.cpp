// The summary of a run over many pictures, as a person reads it.
#include "FolderOutputs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

struct RateCase {
    int pictures;
    double wallSeconds;
    const char *rate;
};

class FolderSummaryRateTest : public testing::TestWithParam<RateCase> {};

// Three figures that matter, never in powers of ten: a fast run over
// thousands of small or unreadable files reads as plainly as a slow one.
TEST_P(FolderSummaryRateTest, PicturesPerSecondReadAsAPlainNumber)
{
    const RateCase &given = GetParam();
    FolderTally counts;
    counts.pictures = given.pictures;
    counts.searched = given.pictures;
    const std::string text = folderSummaryText(counts, given.pictures, given.wallSeconds);
    EXPECT_NE(text.find(std::string(", ") + given.rate + " pictures per second\n"), std::string::npos) << text;
}

INSTANTIATE_TEST_SUITE_P(Rates, FolderSummaryRateTest,
                         testing::Values(RateCase{8413, 0.452, "18613"}, RateCase{1000, 1.0, "1000"}, RateCase{9996, 10.0, "1000"},
                                         RateCase{268, 10.0, "26.8"}, RateCase{4, 4.9, "0.816"},
                                         RateCase{1, 2000.0, "0.0005"}),
                         [](const testing::TestParamInfo<RateCase> &info) {
                             std::string name = std::to_string(info.param.pictures) + "PicturesAt" + info.param.rate;
                             std::replace(name.begin(), name.end(), '.', '_');
                             return name;
                         });

} // namespace
