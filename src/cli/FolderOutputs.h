// What a run over many pictures writes besides its lines: the annotated
// pictures' names, the journal of finished pictures beside the results
// file, and the summary of all of them.
#pragma once

#include "CliOptions.h"
#include "FolderResults.h"
#include "WholeFile.h"

#include <QJsonObject>

#include <mutex>
#include <string>
#include <vector>

// The annotated picture of each of `pictures` in `folder`: NAME.png for a
// picture NAME.EXT, and NAME-2.png, NAME-3.png ... for the later pictures of
// the same NAME, so that the names do not depend on how the run was cut.
std::vector<std::string> annotationPaths(const std::vector<std::string> &pictures, const std::string &folder);

// The first of `outputs` that is an existing file one of `inputs` names
// too, however spelt (links, hard links); empty when none is.
std::string outputOverInput(const std::vector<std::string> &outputs, const std::vector<std::string> &inputs);

// Makes the folder for the annotated pictures when it is missing and
// refuses one whose pictures would be written over an input; returns the
// exit code (ExitSuccess, ExitFileError or ExitUsageError) with `message`.
int prepareAnnotationFolder(const std::string &folder, const std::vector<std::string> &paths,
                            const std::vector<std::string> &inputs, std::string &message);

// The rows of each finished picture as it ends, in FILE.csv.partial beside
// the results file that is only replaced at the end: after a kill it holds
// every picture finished. Safe to call from several threads.
class FolderJournal {
public:
    // "" or the problem, naming the results file.
    std::string open(const std::string &resultsPath);
    void add(const PictureResult &result);
    // Removes the journal once the results file holds its rows; keeps it
    // otherwise and says where they are (one line on standard error).
    void close(bool resultsWritten);

private:
    std::mutex mutex;
    std::string label;
    std::string path;
    LineJournal journal;
};

// The counts of a run over many pictures.
struct FolderTally {
    int pictures = 0;
    int searched = 0;
    int present = 0;  // with an instance judged present
    bool judged = false; // some picture had its presence judged (the correlation)
    double cpuSeconds = 0.0;
    std::vector<const PictureResult *> unread;
};
FolderTally tally(const std::vector<PictureResult> &results);

// One line for a picture, without its newline: its name, present or absent
// and how sure (or its fitness, after the exact search), the best placement,
// how many instances are present when several were asked for, the time.
// An unread picture gives its name and why.
std::string pictureLine(const PictureResult &result, bool listInstances);

// The summary's lines; `planned` counts the pictures of the run or the shard.
std::string folderSummaryText(const FolderTally &tally, int planned, double wallSeconds);
QJsonObject folderSummaryJson(const FolderTally &tally, int planned);
