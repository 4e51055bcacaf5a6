// The command line as arbitrary bytes: NUL separates the arguments. Whatever
// they hold, parsing returns either one error line or options in range.
#include "CliOptions.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    std::vector<std::string> arguments(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == '\0')
            arguments.emplace_back();
        else
            arguments.back() += static_cast<char>(data[i]);
    }
    const CliParseResult result = parseCliOptions(arguments);
    if (!result.error.empty()) {
        if (result.error.find('\n') != std::string::npos)
            std::abort();
        return 0;
    }
    const CliOptions &options = result.options;
    const bool inRange = options.populationSize >= 1 && options.populationSize <= 200 && options.generations >= 1
        && options.crossRate >= 0.0 && options.crossRate <= 1.0 && options.mutationRate >= 0.0
        && options.mutationRate <= 1.0;
    if (!inRange)
        std::abort();
    return 0;
}
