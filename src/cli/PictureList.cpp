#include "PictureList.h"

#include "QuotedText.h"
#include "WholeFile.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string_view>

#include <dirent.h>
#include <sys/stat.h>

namespace {

std::string lowered(std::string_view text)
{
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

bool isFolderPath(const std::string &path)
{
    struct stat status {};
    return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// A file, or a link to no file, which is reported as such when read; not a
// folder, and not a pipe or a device, whose reading might never end.
bool mayBePicture(const std::string &path)
{
    struct stat status {};
    return stat(path.c_str(), &status) != 0 ? errno == ENOENT : S_ISREG(status.st_mode);
}

std::string joined(const std::string &folder, const char *name)
{
    return folder.empty() || folder.back() == '/' ? folder + name : folder + '/' + name;
}

std::string listFolder(const std::string &folder, std::vector<std::string> &pictures)
{
    const std::unique_ptr<DIR, int (*)(DIR *)> directory(opendir(folder.c_str()), closedir);
    if (!directory)
        return "--picture " + quotedText(folder) + ": cannot read the folder (" + std::strerror(errno) + ")";
    std::vector<std::string> found;
    std::size_t subfolders = 0;
    while (const dirent *entry = readdir(directory.get())) {
        const std::string path = joined(folder, entry->d_name);
        if (entry->d_name[0] == '.')
            continue;
        if (entry->d_type == DT_DIR || (entry->d_type == DT_UNKNOWN && isFolderPath(path)))
            ++subfolders;
        if (!hasPictureExtension(entry->d_name) || !mayBePicture(path))
            continue;
        found.push_back(path);
        if (found.size() > MaxListedPictures)
            return "--picture " + quotedText(folder) + ": more than " + std::to_string(MaxListedPictures) + " pictures";
    }
    if (found.empty() && subfolders > 0)
        return "--picture " + quotedText(folder) + ": the folder holds no picture, and its "
            + (subfolders == 1 ? "1 subfolder is" : std::to_string(subfolders) + " subfolders are")
            + " not searched (--picture-list - takes the pictures find lists)";
    if (found.empty())
        return "--picture " + quotedText(folder)
            + ": the folder holds no picture (no file name ends in a picture's extension)";
    std::sort(found.begin(), found.end());
    pictures.insert(pictures.end(), found.begin(), found.end());
    return {};
}

std::string listFromFile(const std::string &listFile, std::vector<std::string> &pictures)
{
    const std::string label = optionFileLabel("--picture-list", listFile);
    std::string text;
    if (const std::string error = readWholeText(listFile, MaxPictureListBytes, text); !error.empty())
        return label + ": " + error;
    // Most likely a picture named as the list: without this, its bytes
    // would be searched for as thousands of odd file names.
    if (const std::size_t nul = text.find('\0'); nul != std::string::npos) {
        const auto line = 1 + std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(nul), '\n');
        return label + ": line " + std::to_string(line)
            + " holds a NUL byte, which no path has; is it a list of pictures, one path a line?";
    }
    std::size_t listed = 0;
    for (std::size_t from = 0; from < text.size();) {
        const std::size_t end = std::min(text.find('\n', from), text.size());
        std::string_view line(text.data() + from, end - from);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        from = end + 1;
        if (line.find_first_not_of(" \t") == std::string_view::npos)
            continue;
        if (++listed > MaxListedPictures)
            return label + ": more than " + std::to_string(MaxListedPictures) + " pictures";
        pictures.emplace_back(line);
    }
    if (listed == 0)
        return label + ": names no picture";
    return {};
}

} // namespace

std::string notReadable(const std::string &path)
{
    struct stat status {};
    if (stat(path.c_str(), &status) != 0 || S_ISREG(status.st_mode) || S_ISDIR(status.st_mode))
        return {};
    return S_ISFIFO(status.st_mode) ? "is a pipe, not a file: reading it might never end"
                                    : "is a device or socket, not a file";
}

bool hasPictureExtension(const std::string &name)
{
    static const char *const Extensions[] = {".bmp", ".cur", ".gif", ".ico", ".jpeg", ".jpg",  ".pbm", ".pgm",
                                             ".png", ".ppm", ".xbm", ".xpm", ".tif",  ".tiff", ".webp"};
    const std::string lower = lowered(name);
    return std::any_of(std::begin(Extensions), std::end(Extensions), [&](std::string_view extension) {
        return lower.size() > extension.size() && lower.ends_with(extension);
    });
}

PictureListResult listPictures(const std::vector<std::string> &paths, const std::string &listFile)
{
    PictureListResult result;
    for (const std::string &path : paths) {
        if (isFolderPath(path))
            result.error = listFolder(path, result.pictures);
        else
            result.pictures.push_back(path);
        if (!result.error.empty())
            return result;
    }
    if (!listFile.empty())
        result.error = listFromFile(listFile, result.pictures);
    if (result.error.empty() && result.pictures.size() > MaxListedPictures)
        result.error = "more than " + std::to_string(MaxListedPictures) + " pictures";
    return result;
}

std::vector<NumberedPicture> pictureShard(const std::vector<std::string> &pictures, int shard, int shards)
{
    std::vector<NumberedPicture> part;
    for (std::size_t i = static_cast<std::size_t>(shard - 1); i < pictures.size();
         i += static_cast<std::size_t>(shards))
        part.push_back({i + 1, pictures[i]});
    return part;
}
