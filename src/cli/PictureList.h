// The pictures of a run over many: the files named, each folder's pictures
// and the lines of a list file, in that order.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Far above any folder of photographs; a bound on memory for a list read
// from a stream without end.
inline constexpr std::size_t MaxListedPictures = 1000000;
inline constexpr long long MaxPictureListBytes = 256LL * 1024 * 1024;

struct PictureListResult {
    std::vector<std::string> pictures;
    std::string error; // one line naming the folder or the list file; empty when listed
};

// A folder gives its files whose names end in a picture's extension (any
// case), sorted by their bytes; hidden files, subfolders, pipes and devices
// are left out (links to no file are kept, to be reported), and a folder
// without pictures is an error. A file is taken as it is, to
// be read or reported later. The list file ("-": standard input) names one
// path a line; blank lines are left out and a line's '\r' before its
// newline is dropped.
PictureListResult listPictures(const std::vector<std::string> &paths, const std::string &listFile);

// Why a listed path is not read at all: a pipe or a device, whose reading
// might never end and which a stop could not end; empty for anything else,
// which is read or reported as it is.
std::string notReadable(const std::string &path);

// Whether a file name ends in the extension of a picture format that is read.
bool hasPictureExtension(const std::string &name);

// The pictures of the shard-th (1-based) of `shards` parts: those whose
// place in `pictures`, counted from 0, leaves shard - 1 when divided by
// `shards`; each with its place counted from 1.
struct NumberedPicture {
    std::size_t number = 0;
    std::string path;
};
std::vector<NumberedPicture> pictureShard(const std::vector<std::string> &pictures, int shard, int shards);
