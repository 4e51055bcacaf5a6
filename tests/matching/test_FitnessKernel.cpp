/*
 * Checks that the vector path of the fitness gives the same bytes as the scalar path on every
 * instruction set the machine offers. Random placements are run through a comparer that goes over
 * all targets, and the kernel's own counters then show how often it fell back to the exact steps.
 * Smaller tests cover switching the target, forcing the scalar path from the environment, and
 * rounding of values exactly halfway. The target restriction and the environment outlast a test,
 * so each test that changes them puts them back.
 */
#include "FitnessKernel.h"
#include "ImgHolder.h"
#include "ScalarComparison.h"
#include "StoredPictures.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

using ScalarComparison::Placement;

enum class Picture { Stored, Noise };
enum class Kind { Reachable, Continuous };

// One row of the sweep: what is sampled, the template's size, how placements are drawn and how
// many.
struct Case {
    const char *name;
    Picture picture;
    // 0 x 0 takes the stored template.
    int templateWidth;
    int templateHeight;
    Kind kind;
    int placements;
};

// Together 100,000 placements, each compared on every dispatch target; the
// noise picture is 97 x 61, smaller than the largest template.
const Case cases[] = {
    {"StoredReachable", Picture::Stored, 0, 0, Kind::Reachable, 8000},
    {"StoredContinuous", Picture::Stored, 0, 0, Kind::Continuous, 8000},
    {"NoiseReachable", Picture::Noise, 0, 0, Kind::Reachable, 4000},
    {"NoiseOnePixel", Picture::Noise, 1, 1, Kind::Continuous, 44000},
    {"NoiseOddSize", Picture::Noise, 7, 5, Kind::Continuous, 24000},
    {"NoiseTallOdd", Picture::Noise, 3, 41, Kind::Continuous, 6000},
    {"NoiseWideEven", Picture::Noise, 18, 6, Kind::Continuous, 5500},
    {"NoiseLargerThanPicture", Picture::Noise, 131, 67, Kind::Continuous, 500},
};

class FitnessKernelTest : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override { ImgHolderStart(); }
    // The kernel is reached through EvalFitness, so its switch is put back before ImgHolderFinish,
    // as the tests use EvalFitness only between the start and finish calls.
    void TearDown() override
    {
        FitnessKernel::restrictTargets(0);
        EvalFitness->kernel_.setScalarForced(false);
        ImgHolderFinish();
    }
};

TEST_P(FitnessKernelTest, VectorPathMatchesScalarPathBitForBitOnEveryTarget)
{
    const Case &c = GetParam();
    // The seed comes from the row, so a failure repeats on the next run. The same generator draws
    // the noise images first and the placements after them, so changing that order changes every
    // placement.
    std::mt19937_64 rng(0x5eed0000u + static_cast<unsigned>(c.placements) + static_cast<unsigned>(c.templateWidth));
    TEvalFitness &eval = *EvalFitness;
    eval.SetPicture(c.picture == Picture::Stored ? StoredPicture() : ScalarComparison::noiseImage(rng, 97, 61));
    eval.ClearTemplates();
    eval.AddTemplate(c.templateWidth == 0 ? StoredTemplate()
                                          : ScalarComparison::noiseImage(rng, c.templateWidth, c.templateHeight));
    // Read back from the evaluator because a row with 0 x 0 does not know the stored template's
    // size.
    const int w = eval.FTemplateWidth;
    const int h = eval.FTemplateHeight;

    const std::vector<std::int64_t> targets = FitnessKernel::availableTargets();
    ASSERT_FALSE(targets.empty());
    ScalarComparison::Comparer comparer(eval);
    // Reset just before the loop, so the fallback share below is taken over these placements
    // alone.
    eval.kernel_.resetCounts();
    std::string difference;
    for (int i = 0; i < c.placements; ++i) {
        const Placement p = c.kind == Kind::Reachable
            ? ScalarComparison::reachablePlacement(rng)
            : ScalarComparison::continuousPlacement(rng, eval.FPictureWidth, eval.FPictureHeight, w, h);
        // Stops at the first mismatch, whose description is left in difference.
        ASSERT_TRUE(comparer.matches(p, targets, difference)) << difference;
    }
    // A bound too wide for its purpose would still give the right bytes, by
    // falling back everywhere.
    if (c.kind == Kind::Reachable) {
        // Fewer than one pixel in a hundred may fall back: of 1,000,000 at most 9,999. With no
        // pixels counted at all, 0 < 0 fails as well.
        EXPECT_LT(eval.kernel_.counts().fallbacks * 100, eval.kernel_.counts().pixels);
    }
}

INSTANTIATE_TEST_SUITE_P(Placements, FitnessKernelTest, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<Case> &info) { return std::string(info.param.name); });

class FitnessKernelDispatchTest : public ::testing::Test {
protected:
    void TearDown() override { FitnessKernel::restrictTargets(0); }
};

// With the restriction lifted, the dispatch must return to the first target in the list.
TEST_F(FitnessKernelDispatchTest, RestrictingTheTargetsSwitchesTheDispatch)
{
    const std::vector<std::int64_t> targets = FitnessKernel::availableTargets();
    ASSERT_FALSE(targets.empty());
    for (const std::int64_t target : targets) {
        FitnessKernel::restrictTargets(target);
        EXPECT_EQ(FitnessKernel::dispatchedTarget(), target) << FitnessKernel::targetName(target);
    }
    FitnessKernel::restrictTargets(0);
    EXPECT_EQ(FitnessKernel::dispatchedTarget(), targets.front());
}

TEST(FitnessKernelSwitchTest, EnvironmentForcesTheScalarPath)
{
    struct Setting {
        const char *value;
        bool forced;
    };
    // Any value other than empty or "0" forces the scalar path, as "yes" shows.
    const Setting settings[] = {{nullptr, false}, {"", false}, {"0", false}, {"1", true}, {"yes", true}};
    for (const Setting &s : settings) {
        if (s.value)
            setenv("GAMATCH_SCALAR_FITNESS", s.value, 1);
        else
            unsetenv("GAMATCH_SCALAR_FITNESS");
        // A fresh kernel for each setting, as the variable has to be in place when it is
        // constructed.
        EXPECT_EQ(FitnessKernel().scalarForced(), s.forced) << (s.value ? s.value : "unset");
    }
    unsetenv("GAMATCH_SCALAR_FITNESS");
}

TEST(FitnessKernelFallbackTest, HalfwayValuesTakeTheExactStepsAndRoundHalfToEven)
{
    // Half-pixel shifts without a turn put every value on .5 over a picture
    // of odd neighbour differences: each pixel must fall back, and the
    // exact steps round to even.
    TEvalFitness eval;
    QImage picture = CreateGrayImage(6, 1);
    const int bytes[] = {10, 11, 12, 13, 14, 15};
    for (int x = 0; x < 6; ++x)
        picture.scanLine(0)[x] = static_cast<uchar>(bytes[x]);
    eval.SetPicture(picture);
    // Only the template's size matters here: its four pixels set how many samples are taken.
    eval.AddTemplate(CreateGrayImage(4, 1));
    // The shift of 0.5 in x puts the samples midway between neighbours: 10.5, 11.5, 12.5 and 13.5.
    eval.CalcFitness(0, 0.5, 0.0, 0.0, 1.0);
    EXPECT_EQ(eval.kernel_.counts().fallbacks, 4u);
    const std::uint8_t *sample = eval.FSample.constScanLine(0);
    // Rounding to even gives 10, 12, 12, 14, where rounding halves up would give 11, 12, 13, 14.
    EXPECT_EQ((std::vector<int>(sample, sample + 4)), (std::vector<int>{10, 12, 12, 14}));
}

} // namespace
