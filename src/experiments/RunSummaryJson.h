// One run's summary as a JSON object: what `gamatch-cli --json` prints and
// the window's File → Export Result writes, made in this one place so that
// the two cannot drift apart.
#pragma once

#include "RunRecord.h"
#include "SearchAnswer.h"
#include "SearchConfiguration.h"
#include "SearchSettings.h"
#include "SearchSpace.h"

#include <QImage>
#include <QJsonObject>

#include <string>
#include <vector>

// seed, population, generations, max_generations, cross_rate,
// mutation_rate, stop_fitness, goal_reached, stalled, interrupted, fitness,
// x, y, centre_x, centre_y, scale, angle, cpu_s, wall_s, and evaluations
// when counted; with a known placement also found, found_evaluations and
// found_cpu_s (null when not found), centre_error_px, scale_error and
// angle_error.
// `settings` gives the most generations and the goal.
QJsonObject runSummaryJson(const RunRecord &record, const SearchSettings &settings, bool interrupted);

// Adds, for a search that restarts after stalls, the restarts the answer's
// run made (`restarts`), the most it would make (`max_restarts`) and
// whether it ended before them as its answer was sure, or every instance
// asked for present (`ended_sure`).
struct RestartsMade {
    int made = 0;
    int most = 0;
    bool endedSure = false;
};
void addRestartsJson(QJsonObject &summary, const RestartsMade &restarts);
// What follows the restarts made in a summary's text when the run ended
// sure: the same words on the command line and in the window.
const char *endedSureWords(int instances);

// Adds the poses searched when they are not the default ones: scale_range
// and angle_range, each [MIN, MAX], only the one that differs.
void addPosesJson(QJsonObject &summary, const PoseRange &poses);

// Adds what a correlation search's answers say: present, confidence and the
// evidence of the first, and with `listInstances` every instance as
// `instances` (x, y, centre_x, centre_y, scale, angle, fitness, confidence,
// present). Answers judged no presence (the exact search's) add nothing.
void addAnswersJson(QJsonObject &summary, const std::vector<SearchAnswer> &instances, bool listInstances,
                    int templateWidth, int templateHeight);

// Adds, where an answer sits at an end of the poses searched
// (rangeEndsReached), range_limits (names of the ends, "angle_max") and
// range_note (rangeLimitNote): on the summary for the answer, and on each
// object of its `instances` for that instance. Answers inside the range
// add nothing, so their summaries stay as they were.
void addRangeLimitsJson(QJsonObject &summary, const std::vector<SearchAnswer> &instances,
                        const SearchConfiguration &configuration);

// What one run's summary says besides its record.
struct SingleRunFacts {
    SearchConfiguration configuration;
    std::vector<SearchAnswer> instances; // the answer first
    bool listInstances = false;          // several instances were asked for
    int templateWidth = 0;
    int templateHeight = 0;
    // How a colour picture or template became gray; empty for a gray one.
    std::string pictureGray;
    std::string templateGray;
    int restartsMade = 0;
    bool interrupted = false;
};
// The summary `gamatch-cli --json` prints for one run: runSummaryJson with
// the answers and their range limits, picture_gray and template_gray when
// set, colour (true) when the correlation read the channels, the restarts of a
// search that restarts after stalls and the poses when not the default ones.
QJsonObject singleRunJson(const RunRecord &record, const SingleRunFacts &facts);

// picture_gray and template_gray: "colour, made gray as ..." for an image
// that holds colour, or what the correlation read of it when it read colour
// (`colourRead`); empty for a gray one, whose levels are used as they are.
std::string grayConversionNote(bool holdsColour, bool colourRead);
std::string grayConversionNote(const QImage &image, bool colourRead = false);
