// The picture of a batch, drawn with QPainter: per setting, the share of
// runs found and at the goal against the fitness evaluations and against the
// CPU time they took, which compare settings of any population size and any
// search; and, for searches whose answer is the elite, the elite fitness
// over the generations (median and quartile band). The goal only where it
// applies (goalApplies). With axes, a legend and a title. SVG or PNG, by the
// file name's extension.
#pragma once

#include "RunRecord.h"

#include <QByteArray>

#include <string>
#include <vector>

// Whether `path` ends in .svg or .png (any case).
bool isReportPath(const std::string &path);

struct ReportResult {
    QByteArray bytes;
    std::string error; // empty when drawn
};

// The report of `records` (sorted by runOrder; none gives empty axes) in
// the format `path` names.
// Needs a QGuiApplication for its fonts.
ReportResult drawReport(const std::vector<RunRecord> &records, const std::string &path);
