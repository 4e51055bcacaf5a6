// Many pictures searched for one template in one run, and the parts of such
// a run, cut by --shard, merged back into one.
#pragma once

#include "CliOptions.h"

#include <string>

// Lists the pictures (several --picture, folders, --picture-list), takes
// the shard's share, searches each on --jobs threads and prints a line per
// picture (or a line of JSON), writes the results file through its journal
// and the annotated pictures. Returns ExitSuccess when every picture was
// searched, ExitSomePicturesUnread when some could not be read (the others
// were searched), ExitFileError or ExitUsageError before the work, and the
// signal's code after Ctrl-C or SIGTERM once the finished pictures are written.
int runFolderCommand(const CliOptions &options);

// Whether the file `path` is the results file of many pictures.
bool isFolderResultsFile(const std::string &path);

// merge for results files of many pictures: the parts into one, in the
// pictures' order, each picture at most once; the merged file and the summary.
int runFolderMerge(const CliOptions &options);
