// Any bytes as the results file of many pictures given to merge. Reading
// returns either one error line and no pictures, or pictures that write back
// to a file which reads again to the very same file.
#include "FolderResults.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

std::string written(const std::vector<PictureResult> &pictures)
{
    std::string text = std::string(FolderResultsHeader) + '\n';
    for (const PictureResult &picture : pictures)
        text += folderResultsRows(picture) + '\n';
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const FolderResultsRead read = parseFolderResults(std::string_view(reinterpret_cast<const char *>(data), size));
    if (!read.error.empty()) {
        if (read.error.find('\n') != std::string::npos || !read.pictures.empty())
            std::abort();
        return 0;
    }
    const std::string once = written(read.pictures);
    const FolderResultsRead again = parseFolderResults(once);
    if (!again.error.empty() || again.pictures.size() != read.pictures.size() || written(again.pictures) != once)
        std::abort();
    return 0;
}
