#include "SearchViewMarks.h"

#include "AnswerLabels.h"
#include "SearchEngine.h"
#include "WindowStatus.h"

std::vector<PlacementMark> SearchViewMarks(const SearchEngine &search, bool listed)
{
    const std::optional<SearchAnswer> &answer = search.finishedAnswer();
    if (!answer)
        return SearchMarks(search.population());
    std::vector<PlacementMark> marks = SearchMarks(search.population(), answer->placement, answer->fitness);
    if (answer->presence)
        marks.back().label += QStringLiteral(", %1").arg(presenceLabel(*answer->presence));
    // The answer is drawn above; the others numbered as the summary lists them.
    for (const LabelledAnswer &labelled : LabelledAnswers(search.instances(), listed)) {
        if (labelled.number < 2)
            continue;
        marks.push_back({labelled.answer.placement, labelled.answer.fitness, Qt::magenta, false,
                         QStringLiteral("Instance %1").arg(labelled.number), QString::fromStdString(labelled.label)});
    }
    return marks;
}
