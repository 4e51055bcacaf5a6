#include "FolderOutputs.h"

#include "QuotedText.h"

#include <QJsonArray>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>

#include <sys/stat.h>

namespace {

std::string stemOf(const std::string &path)
{
    const std::string name = nameOf(path);
    const std::size_t dot = name.rfind('.');
    return dot == 0 || dot == std::string::npos ? name : name.substr(0, dot);
}

bool sameFile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A name as one line of the terminal: control characters escaped, quoted then.
std::string shownName(const std::string &path)
{
    const bool plain = std::none_of(path.begin(), path.end(), [](unsigned char c) { return c < 0x20 || c == 0x7f; });
    return plain ? path : quotedText(path);
}

} // namespace

std::vector<std::string> annotationPaths(const std::vector<std::string> &pictures, const std::string &folder)
{
    std::map<std::string, int> seen;
    std::vector<std::string> paths;
    const std::string start = folder.back() == '/' ? folder : folder + '/';
    for (const std::string &picture : pictures) {
        const std::string stem = stemOf(picture);
        const int times = ++seen[stem];
        paths.push_back(start + stem + (times > 1 ? "-" + std::to_string(times) : "") + ".png");
    }
    return paths;
}

std::string outputOverInput(const std::vector<std::string> &outputs, const std::vector<std::string> &inputs)
{
    std::vector<struct stat> inputFiles;
    for (const std::string &input : inputs)
        if (struct stat file{}; !input.empty() && stat(input.c_str(), &file) == 0)
            inputFiles.push_back(file);
    for (const std::string &output : outputs) {
        struct stat target {};
        if (stat(output.c_str(), &target) == 0
            && std::any_of(inputFiles.begin(), inputFiles.end(),
                           [&](const struct stat &in) { return sameFile(in, target); }))
            return output;
    }
    return {};
}

int prepareAnnotationFolder(const std::string &folder, const std::vector<std::string> &paths,
                            const std::vector<std::string> &inputs, std::string &message)
{
    const std::string label = optionFileLabel("--annotate", folder);
    struct stat status {};
    if (stat(folder.c_str(), &status) != 0 && (errno != ENOENT || mkdir(folder.c_str(), 0777) != 0)) {
        message = label + ": cannot make the folder (" + std::strerror(errno) + ")";
        return ExitFileError;
    }
    if (stat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
        message = label + ": is not a folder; with many pictures it names the folder of the annotated pictures";
        return ExitFileError;
    }
    if (const std::string over = outputOverInput(paths, inputs); !over.empty()) {
        message = label + ": would write " + quotedText(over) + " over an input; choose another folder";
        return ExitUsageError;
    }
    return ExitSuccess;
}

std::string FolderJournal::open(const std::string &resultsPath)
{
    label = optionFileLabel("--results", resultsPath);
    path = followLinks(resultsPath) + ".partial";
    const std::string error = journal.create(path, FolderResultsHeader);
    struct stat existing {};
    if (!journal.isOpen() && lstat(path.c_str(), &existing) == 0)
        return label + ": the journal " + quotedText(path)
            + " exists, left by a run that did not end or still runs; merge or remove it first";
    return error.empty() ? error : label + ": the journal " + quotedText(path) + ": " + error;
}

void FolderJournal::add(const PictureResult &result)
{
    const std::lock_guard lock(mutex);
    if (journal.isOpen())
        journal.append(folderResultsRows(result));
}

void FolderJournal::close(bool resultsWritten)
{
    if (!journal.isOpen())
        return;
    if (resultsWritten) {
        journal.discard();
        return;
    }
    const std::string error = journal.finish();
    const std::string message = error.empty() ? "the pictures finished are kept in " + quotedText(path)
                                              : label + ": the journal " + quotedText(path) + ": " + error;
    std::fprintf(stderr, "gamatch-cli: %s\n", message.c_str());
}

FolderTally tally(const std::vector<PictureResult> &results)
{
    FolderTally counts;
    for (const PictureResult &result : results) {
        ++counts.pictures;
        counts.cpuSeconds += result.cpuSeconds;
        if (!result.searched()) {
            counts.unread.push_back(&result);
            continue;
        }
        ++counts.searched;
        counts.present += result.present() ? 1 : 0;
        counts.judged = counts.judged || result.instances.front().presence.has_value();
    }
    return counts;
}

std::string pictureLine(const PictureResult &result, bool listInstances)
{
    const std::string name = shownName(result.picture);
    if (!result.searched())
        return name + ": not read: " + result.error;
    const FoundInstance &best = result.instances.front();
    const Placement &p = best.placement;
    char text[400];
    int length = 0;
    if (best.presence)
        length = std::snprintf(text, sizeof text, "%s (confidence %.3f), ",
                               best.presence->present ? "present" : "absent", best.presence->confidence);
    length += std::snprintf(text + length, sizeof text - static_cast<std::size_t>(length),
                            "shift x %g, y %g, scale %.4f, angle %.2f degrees, fitness %.6f", p.x, p.y, p.scale,
                            p.angle, best.fitness);
    std::string line = name + ": " + text;
    if (listInstances) {
        const auto present = std::count_if(result.instances.begin(), result.instances.end(),
                                           [](const FoundInstance &f) { return f.presence && f.presence->present; });
        line += "; " + std::to_string(present) + " of " + std::to_string(result.instances.size());
        line += " instances present";
    }
    std::snprintf(text, sizeof text, "; %.2f s", result.wallSeconds);
    return line + text;
}

std::string folderSummaryText(const FolderTally &tally, int planned, double wallSeconds)
{
    std::string text = "pictures:     " + std::to_string(tally.searched) + " searched of " + std::to_string(planned);
    if (tally.judged)
        text += ", " + std::to_string(tally.present) + " present, " + std::to_string(tally.searched - tally.present)
            + " absent";
    text += ", " + std::to_string(tally.unread.size()) + " not read\n";
    for (const PictureResult *unread : tally.unread)
        text += "not read:     " + shownName(unread->picture) + ": " + unread->error + "\n";
    char line[160];
    if (wallSeconds > 0.0) {
        // %.3g would write a thousand a second (999.5 and up) as 1e+03.
        const double rate = tally.pictures / wallSeconds;
        std::snprintf(line, sizeof line, rate < 999.5 ? "elapsed:      %.3f s (CPU %.3f s), %.3g pictures per second\n"
                                                       : "elapsed:      %.3f s (CPU %.3f s), %.0f pictures per second\n",
                      wallSeconds, tally.cpuSeconds, rate);
        text += line;
    }
    return text;
}

QJsonObject folderSummaryJson(const FolderTally &tally, int planned)
{
    QJsonArray unread;
    for (const PictureResult *picture : tally.unread)
        unread.append(QJsonObject{{"picture", QString::fromStdString(picture->picture)},
                                  {"error", QString::fromStdString(picture->error)}});
    QJsonObject summary{{"pictures", planned}, {"searched", tally.searched}, {"not_read", unread}};
    if (tally.judged) {
        summary["present"] = tally.present;
        summary["absent"] = tally.searched - tally.present;
    }
    return summary;
}
