#include "ResultsFile.h"

#include <cerrno>
#include <cstring>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string systemError(const char *what, int errorNumber)
{
    if (errorNumber == ENOENT)
        return "no such file";
    return std::string(what) + " (" + std::strerror(errorNumber) + ")";
}

std::string overSize(const ResultsFileLimits &limits)
{
    return "the file is larger than the limit of " + std::to_string(limits.maxBytes) + " bytes";
}

// Feeds whole lines from the descriptor to the parser; an error or empty.
std::string readLines(int descriptor, const ResultsFileLimits &limits, ResultsParser &parser)
{
    std::string line;
    long long total = 0;
    char chunk[65536];
    while (true) {
        const ssize_t got = read(descriptor, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return systemError("cannot read the file", errno);
        if (got == 0)
            break;
        total += got;
        if (total > limits.maxBytes)
            return overSize(limits);
        for (std::string_view rest(chunk, static_cast<std::size_t>(got)); !rest.empty();) {
            const std::size_t newline = rest.find('\n');
            line.append(rest.substr(0, newline));
            // The header is known: a longer first line is no results file, however it goes on.
            const std::size_t lineLimit =
                parser.linesRead() == 0 ? longestResultsHeader() + HeaderLineExtra : limits.maxLineBytes;
            if (line.size() > lineLimit) {
                if (parser.linesRead() == 0)
                    return NotAResultsFile;
                return "line " + std::to_string(parser.linesRead() + 1) + ": longer than "
                    + std::to_string(limits.maxLineBytes) + " bytes";
            }
            if (newline == std::string_view::npos)
                break;
            if (!parser.addLine(line))
                return parser.error();
            line.clear();
            rest.remove_prefix(newline + 1);
        }
    }
    // A last line without its newline still counts.
    if (!line.empty() && !parser.addLine(line))
        return parser.error();
    parser.finish();
    return parser.error();
}

} // namespace

ResultsReadResult readResultsFile(const std::string &path, const ResultsFileLimits &limits)
{
    ResultsReadResult result;
    const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        result.error = systemError("cannot open the file", errno);
        return result;
    }
    struct stat status {};
    ResultsParser parser;
    // Opening a folder for reading succeeds, so only its status tells it apart. The size is
    // compared for regular files alone, as st_size does not say how much a pipe will give.
    if (fstat(descriptor, &status) != 0)
        result.error = systemError("cannot read the file", errno);
    else if (S_ISDIR(status.st_mode))
        result.error = "is a folder, not a results file";
    else if (S_ISREG(status.st_mode) && status.st_size > limits.maxBytes)
        result.error = overSize(limits);
    else
        result.error = readLines(descriptor, limits, parser);
    close(descriptor);
    if (result.error.empty())
        result.records = parser.takeRecords();
    return result;
}
