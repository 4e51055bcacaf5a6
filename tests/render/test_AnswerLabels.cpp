// Which answers every face labels, and how: from tables of instances.
#include "AnswerLabels.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

SearchAnswer answerAt(double x, std::optional<bool> present, double confidence = 0.0)
{
    SearchAnswer answer;
    answer.placement = {x, 0.0, 1.0, 0.0};
    if (present)
        answer.presence = Presence{*present, confidence, {}};
    return answer;
}

struct LabelCase {
    const char *name;
    std::vector<SearchAnswer> instances;
    bool listed;
    // Each labelled answer's x, and its label.
    std::vector<std::pair<double, std::string>> expected;
};

class AnswerLabels : public ::testing::TestWithParam<LabelCase> {};

TEST_P(AnswerLabels, NumberThePresentOnesAsTheSummaryListsThem)
{
    const LabelCase &c = GetParam();
    std::vector<std::pair<double, std::string>> got;
    for (const LabelledAnswer &labelled : LabelledAnswers(c.instances, c.listed))
        got.emplace_back(labelled.answer.placement.x, labelled.label);
    EXPECT_EQ(got, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Instances, AnswerLabels,
    ::testing::Values(
        LabelCase{"ExactAnswerAlone", {answerAt(1, std::nullopt)}, false, {{1, ""}}},
        LabelCase{"AnswerAloneWithItsPresence", {answerAt(1, true, 0.974), answerAt(2, true, 0.9)}, false,
                  {{1, "present 0.97"}}},
        LabelCase{"AbsentAnswerAlone", {answerAt(1, false, 0.2)}, false, {{1, "absent 0.20"}}},
        LabelCase{"PresentOnesKeepTheirNumbers",
                  {answerAt(1, true, 0.99), answerAt(2, false, 0.3), answerAt(3, true, 0.8)}, true,
                  {{1, "1 present 0.99"}, {3, "3 present 0.80"}}},
        LabelCase{"NonePresentShowsTheAnswerAsOne", {answerAt(1, false, 0.4), answerAt(2, false, 0.1)}, true,
                  {{1, "1 absent 0.40"}}}),
    [](const ::testing::TestParamInfo<LabelCase> &info) { return std::string(info.param.name); });

} // namespace
