// The command line as arbitrary bytes: NUL separates the arguments. Whatever
// they hold, parsing (CLI11 underneath) returns either one error line or
// options in range, and never throws.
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
    const SearchSettings run = options.configuration(1, 1).run;
    bool inRange = run.generations >= 1 && run.stopFitness >= 0.0 && run.stopFitness <= 1.0
        && run.stallGenerations >= 0 && !options.lists.populationSizes.empty() && !options.lists.crossRates.empty()
        && !options.lists.mutationRates.empty();
    for (const int size : options.lists.populationSizes)
        inRange = inRange && size >= 1 && size <= 200;
    for (const double rate : options.lists.crossRates)
        inRange = inRange && rate >= 0.0 && rate <= 1.0;
    for (const double rate : options.lists.mutationRates)
        inRange = inRange && rate >= 0.0 && rate <= 1.0;
    if (options.shard)
        inRange = inRange && options.shard->first >= 1 && options.shard->first <= options.shard->second;
    if (options.jobs)
        inRange = inRange && *options.jobs >= 1 && *options.jobs <= MaxJobs;
    // A batch that passed the parser is bounded, so planning it cannot exhaust memory.
    if (options.isBatch() && options.command == CliCommand::Search)
        inRange = inRange && options.batchSeeds().size() <= static_cast<std::size_t>(MaxBatchRuns);
    if (!inRange)
        std::abort();
    return 0;
}
