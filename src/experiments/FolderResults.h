// The results of a run over many pictures: one CSV row for each instance
// found in each picture, and one for a picture that could not be searched,
// with the picture's number in the whole list first so that the parts of a
// run cut into shards merge back into the whole. Reals are written in the
// shortest form that reads back exactly; the timing columns come last.
#pragma once

#include "Placement.h"
#include "RunRecord.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct FoundInstance {
    Placement placement;
    double fitness = 0.0;
    std::optional<RunPresence> presence; // none after the exact search
};

struct PictureResult {
    std::size_t number = 0; // the picture's place in the whole list, from 1
    std::string picture;    // the path as listed
    std::string error;      // why it was not searched; empty when it was
    std::uint32_t seed = 0;
    int generations = 0;
    std::vector<FoundInstance> instances; // best first; none when not searched
    double cpuSeconds = 0.0;
    double wallSeconds = 0.0;

    bool searched() const { return error.empty(); }
    // At least one instance judged present.
    bool present() const;
};

extern const char *const FolderResultsHeader;
// The rows of one picture, without newlines: one for each instance, or one
// holding the error. A field with a comma, a quote or a line break is quoted.
std::string folderResultsRows(const PictureResult &result);

struct FolderResultsRead {
    std::vector<PictureResult> pictures; // in the order of the file
    std::string error;                   // "line N: ..." or "not a results file of many pictures"
};

// Whether `text` begins with the header of a results file of many pictures.
bool isFolderResultsText(std::string_view text);
FolderResultsRead parseFolderResults(std::string_view text);
