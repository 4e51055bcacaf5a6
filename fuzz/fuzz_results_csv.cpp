// Any bytes as a results file given to merge. Reading returns either one
// error line naming its line, or records that write back to a file which
// reads again to the very same records; the report of those records is
// drawn within the fuzzer's bounds of time and memory, whatever figures
// they hold.
#include "BatchReport.h"
#include "ResultsCsv.h"

#include <QGuiApplication>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

// The report's fonts need an application; off screen, as merge draws it.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    static int argc = 3;
    static char name[] = "fuzz_results_csv";
    static char platformOption[] = "-platform";
    static char platform[] = "offscreen";
    static char *argv[] = {name, platformOption, platform, nullptr};
    static QGuiApplication application(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const ResultsReadResult read = parseResults(std::string(reinterpret_cast<const char *>(data), size));
    if (!read.error.empty()) {
        if (read.error.rfind("line ", 0) != 0 || read.error.find('\n') != std::string::npos || !read.records.empty())
            std::abort();
        return 0;
    }
    const auto written = [](const std::vector<RunRecord> &records) {
        return resultsText(records, resultsLayoutOf(records));
    };
    const std::string once = written(read.records);
    const ResultsReadResult again = parseResults(once);
    if (!again.error.empty() || again.records.size() != read.records.size() || written(again.records) != once)
        std::abort();
    std::vector<RunRecord> sorted = read.records;
    std::stable_sort(sorted.begin(), sorted.end(), runOrder);
    if (!drawReport(sorted, "report.svg").error.empty())
        std::abort();
    return 0;
}
