#include "AnswerLabels.h"

#include <cstdio>

namespace {

std::string labelOf(const SearchAnswer &answer, int number)
{
    const std::string prefix = number > 0 ? std::to_string(number) + " " : std::string();
    if (!answer.presence)
        return prefix;
    char confidence[16];
    std::snprintf(confidence, sizeof confidence, "%.2f", answer.presence->confidence);
    return prefix + (answer.presence->present ? "present " : "absent ") + confidence;
}

} // namespace

std::vector<LabelledAnswer> LabelledAnswers(const std::vector<SearchAnswer> &instances, bool listed)
{
    if (!listed)
        return {{0, instances.front(), labelOf(instances.front(), 0)}};
    std::vector<LabelledAnswer> labelled;
    for (std::size_t i = 0; i < instances.size(); ++i) {
        const int number = static_cast<int>(i) + 1;
        if (instances[i].presence && instances[i].presence->present)
            labelled.push_back({number, instances[i], labelOf(instances[i], number)});
    }
    if (labelled.empty())
        labelled.push_back({1, instances.front(), labelOf(instances.front(), 1)});
    return labelled;
}
