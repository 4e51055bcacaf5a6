// gamatch-cli: the template search without a window. See --help.
#include "CliOptions.h"
#include "CliRunner.h"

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
    if (parsed.options.help) {
        std::fputs(cliHelpText().c_str(), stdout);
        return ExitSuccess;
    }
    if (parsed.options.version) {
        std::printf("gamatch-cli %s\n", GAMATCH_VERSION);
        return ExitSuccess;
    }

    CliRunner runner(parsed.options);
    return runner.exec();
}
