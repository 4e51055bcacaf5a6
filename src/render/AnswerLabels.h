// Which finished answers a saved picture or a view labels, numbered and
// worded alike in every face: the window's large view, its saved picture and
// the command line's annotated picture.
#pragma once

#include "SearchAnswer.h"

#include <string>
#include <vector>

struct LabelledAnswer {
    // As the summary lists the instances, from 1; 0 for an answer drawn alone.
    int number = 0;
    SearchAnswer answer;
    // "2 present 0.97", or "present 0.97" for the answer alone; empty for
    // an answer without a presence (the exact search's).
    std::string label;
};

// `instances` is the search's, the answer first, and never empty. Without
// instances asked for (`listed` false), the answer alone; with them, every
// present one, numbered by its place in the list, or the answer as 1 when
// none is present.
std::vector<LabelledAnswer> LabelledAnswers(const std::vector<SearchAnswer> &instances, bool listed);
