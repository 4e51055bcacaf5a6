// The summary of a batch for people (an aligned table, one row per setting)
// and for programs (one JSON document).
#pragma once

#include "Statistics.h"

#include <QJsonObject>

#include <string>
#include <vector>

// The table, ending in a newline; `planned` runs were asked for.
std::string summaryTable(const std::vector<SettingSummary> &summaries, int planned);

QJsonObject summaryJson(const std::vector<SettingSummary> &summaries, int planned);
