// gamatch-cli: the template search without a window. See --help.
#include "BatchCommand.h"
#include "CliOptions.h"
#include "CliRunner.h"
#include "StopSignals.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char *argv[])
{
    const CliParseResult parsed = parseCliOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "gamatch-cli: %s (try --help)\n", parsed.error.c_str());
        return ExitUsageError;
    }
    const CliOptions &options = parsed.options;
    if (options.help) {
        std::fputs(cliHelpText().c_str(), stdout);
        return ExitSuccess;
    }
    if (options.version) {
        std::printf("gamatch-cli %s\n", GAMATCH_VERSION);
        return ExitSuccess;
    }

    StopSignals::install();
    if (options.command == CliCommand::Merge)
        return runMergeCommand(options);
    if (options.isBatch())
        return runBatchCommand(options);
    CliRunner runner(options);
    return runner.exec();
}
