// The search of one template in many pictures on several threads, each
// with an engine of its own. Each picture is read when a thread takes it, so
// memory holds only the pictures under way, and searched with the same
// seed, setting and options: its answer is the one a single run of that
// picture with that seed gives.
#pragma once

#include "CliOptions.h"
#include "FolderResults.h"
#include "PictureList.h"

#include <QImage>
#include <QJsonObject>

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class SearchEngine;

struct PictureRun {
    PictureResult result;
    QJsonObject summary;  // the run's summary with every instance and the picture; only when searched
    std::string warning;  // the decoder's, for a picture read despite damage
    std::string outputError; // what went wrong writing the picture's own outputs
    std::string rangeNote;   // rangeLimitNote of the answer; empty inside the range
};

class FolderRunner {
public:
    FolderRunner(const CliOptions &options, const QImage &templ, std::uint32_t seed, int jobs);

    // Called on the thread that searched the picture, as soon as it ends,
    // with the engine still holding its answer; calls come from several
    // threads at once. Never for a picture left out after requestStop().
    using Finished = std::function<void(PictureRun &run, const SearchEngine &engine)>;
    // Called on the calling thread with each picture in the order of
    // `pictures`, once it and every one before it have finished.
    using Shown = std::function<void(const PictureRun &run)>;
    // Called on the calling thread about ten times a second and at the end.
    using Progress = std::function<void(int done, int total)>;

    // Searches the pictures; returns how many were finished. While it runs,
    // standard error belongs to the decoders (they print there), so the
    // callbacks on the calling thread are the only place to write to it.
    int run(const std::vector<NumberedPicture> &pictures, const Finished &finished, const Shown &shown,
            const Progress &progress);

    // Safe from a signal handler and from any thread: the searches under way
    // end after their current generation and are left out.
    void requestStop() { stop = true; }

private:
    // None when a stop ended the search.
    std::optional<PictureRun> searchOne(SearchEngine &engine, const NumberedPicture &picture) const;

    CliOptions options;
    QImage templ;
    std::uint32_t seed;
    int jobs;
    std::atomic<bool> stop = false;
};
