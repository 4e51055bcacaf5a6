// gamatch-cli: the template search without a window. See --help.
#include "BatchCommand.h"
#include "CliOptions.h"
#include "CliRunner.h"
#include "FolderCommand.h"
#include "OutOfMemory.h"
#include "StopSignals.h"

#include <cerrno>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

// A closed descriptor 0, 1 or 2 would be the next file opened, and what the
// program prints would land in it. Each is opened on /dev/null in the
// direction it is not used, so that it still fails as a closed one would.
void occupyClosedStandardDescriptors()
{
    for (int descriptor = STDIN_FILENO; descriptor <= STDERR_FILENO; ++descriptor) {
        if (fcntl(descriptor, F_GETFD) != -1 || errno != EBADF)
            continue;
        const int opened = open("/dev/null", descriptor == STDIN_FILENO ? O_WRONLY : O_RDONLY);
        if (opened != descriptor) {
            if (opened >= 0)
                close(opened);
            _exit(ExitFileError);
        }
    }
}

// The help and the version: a text nobody received is no success.
int printed(const std::string &text)
{
    std::fputs(text.c_str(), stdout);
    if (std::fflush(stdout) == EOF || std::ferror(stdout)) {
        std::fputs("gamatch-cli: cannot write to standard output\n", stderr);
        return ExitFileError;
    }
    return ExitSuccess;
}

int run(const CliOptions &options)
{
    if (options.command == CliCommand::Merge)
        return isFolderResultsFile(options.mergeFiles.front()) ? runFolderMerge(options) : runMergeCommand(options);
    if (options.folderRun)
        return runFolderCommand(options);
    if (options.isBatch())
        return runBatchCommand(options);
    CliRunner runner(options);
    return runner.exec();
}

} // namespace

int main(int argc, char *argv[])
{
    occupyClosedStandardDescriptors();
    endOnOutOfMemory("gamatch-cli");
    try {
        const CliParseResult parsed = parseCliOptions(std::vector<std::string>(argv + 1, argv + argc));
        if (!parsed.error.empty()) {
            std::fprintf(stderr, "gamatch-cli: %s (try --help)\n", parsed.error.c_str());
            return ExitUsageError;
        }
        const CliOptions &options = parsed.options;
        if (options.help)
            return printed(cliHelpText());
        if (options.helpMarkdown)
            return printed(cliOptionManual());
        if (options.version)
            return printed(std::string("gamatch-cli ") + GAMATCH_VERSION + "\n");
        StopSignals::install();
        return run(options);
    } catch (const std::bad_alloc &) {
        // Here the stack unwinds first, so that no journal stays behind empty.
        std::fputs("gamatch-cli: out of memory\n", stderr);
        return ExitFileError;
    }
}
