// Robust Mode's settings go through the command line's resolver: the window
// asks for what the matching options ask for, and a refusal is one value
// that each face words in its own terms.
#include "RobustSettings.h"

#include "CliOptions.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int Width = 721;
constexpr int Height = 175;

struct SameSearch {
    const char *name;
    std::vector<std::string> cliArguments;
    std::function<void(RobustSettings &)> choose;
};

class BothFacesAsk : public ::testing::TestWithParam<SameSearch> {};

TEST_P(BothFacesAsk, TheSameConfigurationOfTheOneResolver)
{
    const SameSearch &c = GetParam();
    const CliParseResult parsed = parseCliOptions(c.cliArguments);
    ASSERT_EQ(parsed.error, "");
    RobustSettings settings;
    c.choose(settings);
    const ResolvedSearch window = resolveSearch(robustRequest(settings), Width, Height);
    ASSERT_FALSE(window.refusal) << window.error;
    EXPECT_EQ(window.configuration, parsed.options.configuration(Width, Height));
}

INSTANTIATE_TEST_SUITE_P(
    Requests, BothFacesAsk,
    ::testing::Values(
        SameSearch{"Preset", {"--robust"}, [](RobustSettings &) {}},
        SameSearch{"ThreeInstances", {"--robust", "--instances", "3"}, [](RobustSettings &s) { s.instances = 3; }},
        SameSearch{"RestartsAndInstances", {"--robust", "--restarts", "10", "--instances", "2"},
                   [](RobustSettings &s) {
                       s.restarts = 10;
                       s.instances = 2;
                   }},
        SameSearch{"AllRestarts", {"--robust", "--all-restarts"}, [](RobustSettings &s) { s.parts.endWhenSure = false; }},
        SameSearch{"WidePoses", {"--robust", "--scale-range", "0.5,3", "--angle-range", "-180,180"},
                   [](RobustSettings &s) { s.poses = {0.5, 3.0, -180.0, 180.0}; }},
        SameSearch{"OneRestartAtAShortStall", {"--robust", "--restarts", "1", "--stall", "9", "--candidates", "4"},
                   [](RobustSettings &s) {
                       s.restarts = 1;
                       s.stallGenerations = 9;
                       s.parts.candidates = 4;
                   }},
        // The dialog disables the fields that would change nothing: they are not asked for.
        SameSearch{"NoRestartsLeaveInstancesAndCandidatesOut", {"--robust", "--restarts", "0"},
                   [](RobustSettings &s) {
                       s.restarts = 0;
                       s.instances = 4;
                       s.parts.candidates = 5;
                   }}),
    [](const ::testing::TestParamInfo<SameSearch> &info) { return std::string(info.param.name); });

struct Refused {
    const char *name;
    SearchRequest request;
    // The same request as options; empty where only the window can ask it.
    std::vector<std::string> cliArguments;
    SearchRefusal refusal;
    const char *cliWords;
    const char *windowWords;
};

SearchRequest robustWith(const std::function<void(SearchRequest &)> &change)
{
    SearchRequest request;
    request.robust = true;
    change(request);
    return request;
}

class RefusedRequest : public ::testing::TestWithParam<Refused> {};

TEST_P(RefusedRequest, IsOneValueWordedByEachFace)
{
    const Refused &c = GetParam();
    const ResolvedSearch resolved = resolveSearch(c.request, Width, Height);
    ASSERT_TRUE(resolved.refusal);
    EXPECT_EQ(*resolved.refusal, c.refusal);
    EXPECT_EQ(resolved.error, c.cliWords);
    EXPECT_EQ(settingsWords(*resolved.refusal).toStdString(), c.windowWords);
    if (!c.cliArguments.empty()) {
        EXPECT_EQ(parseCliOptions(c.cliArguments).error, c.cliWords);
    }
}

const std::string NeedRestarts = ": more than 1 needs restarts after stalls (--robust, or --restarts N with "
                                 "--stall N): each population gives one candidate";

INSTANTIATE_TEST_SUITE_P(
    Requests, RefusedRequest,
    ::testing::Values(
        Refused{"InstancesWithoutRestarts",
                robustWith([](SearchRequest &r) {
                    r.restarts = 0;
                    r.instances = 2;
                }),
                {"--robust", "--restarts", "0", "--instances", "2"},
                {RequestPart::Instances, RefusalReason::MoreThanOneNeedsRestarts},
                "--instances: more than 1 needs restarts after stalls (--robust, or --restarts N with --stall N): "
                "each population gives one candidate",
                "Instances: more than 1 needs restarts, as each population gives one."},
        Refused{"ScalesOutOfBounds", robustWith([](SearchRequest &r) { r.scaleRange = std::pair{0.1, 2.0}; }),
                {"--robust", "--scale-range", "0.1,2"},
                {RequestPart::ScaleRange, RefusalReason::OutOfBounds, {0.1, 2.0}, LowestScale, HighestScale},
                "--scale-range: '0.1,2' is not MIN,MAX with 0.25 <= MIN < MAX <= 4",
                "The scales searched must run from 0.25 to 4, the first below the last."},
        Refused{"CandidatesWithThePyramidLeftOut",
                robustWith([](SearchRequest &r) {
                    r.leftOut.pyramid = true;
                    r.candidates = 3;
                }),
                {},
                {RequestPart::Candidates, RefusalReason::NeedsPyramid},
                "--candidates: needs --pyramid or --robust",
                "Candidates count only with the pyramid."},
        Refused{"RestartsWithoutAStall",
                robustWith([](SearchRequest &r) {
                    r.restarts = 3;
                    r.stallGenerations = 0;
                }),
                {"--robust", "--restarts", "3", "--stall", "0"},
                {RequestPart::Restarts, RefusalReason::NeedsStall},
                "--restarts: needs --stall, the generations without progress after which a run restarts",
                "Restarts need a stall of at least 1 generation to restart after."},
        Refused{"APartLeftOutOfNoPreset", [] {
                    SearchRequest r;
                    r.leftOut.matchBlur = true;
                    return r;
                }(),
                {},
                {RequestPart::MatchBlur, RefusalReason::LeftOutWithoutPreset},
                "--match-blur: only a part of --robust can be left out",
                "Match the template's blur cannot be used in Robust Mode."}),
    [](const ::testing::TestParamInfo<Refused> &info) { return std::string(info.param.name); });

} // namespace
