// Any bytes as a results file given to merge. Reading returns either one
// error line naming its line, or records that write back to a file which
// reads again to the very same records.
#include "ResultsCsv.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

std::string written(const std::vector<RunRecord> &records)
{
    const bool withPresence = std::any_of(records.begin(), records.end(),
                                          [](const RunRecord &record) { return record.presence.has_value(); });
    std::string text = std::string(resultsHeader(withPresence)) + '\n';
    for (const RunRecord &record : records)
        text += resultsLine(record, withPresence) + '\n';
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const ResultsReadResult read = parseResults(std::string(reinterpret_cast<const char *>(data), size));
    if (!read.error.empty()) {
        if (read.error.rfind("line ", 0) != 0 || read.error.find('\n') != std::string::npos || !read.records.empty())
            std::abort();
        return 0;
    }
    const std::string once = written(read.records);
    const ResultsReadResult again = parseResults(once);
    if (!again.error.empty() || again.records.size() != read.records.size() || written(again.records) != once)
        std::abort();
    return 0;
}
