// The search's outlines as the large view draws them: the population as the
// form draws it, or the finished answer with its presence and the other
// instances labelled as the saved pictures label them.
#pragma once

#include "PlacementMarks.h"

#include <vector>

class SearchEngine;

// `listed`: several instances were asked for, so every present one is drawn.
std::vector<PlacementMark> SearchViewMarks(const SearchEngine &search, bool listed);
