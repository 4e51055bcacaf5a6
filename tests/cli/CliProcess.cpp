/*
 * Runs gamatch-cli in a forked child whose output goes to files, and collects how it ended. The
 * constructor starts the child and returns at once; the test may then watch or signal it until
 * wait() reaps it, reads the files back and sets `child` to -1. From then on the other methods,
 * the destructor included, leave the process number alone.
 */
#include "CliProcess.h"

#include "TextFiles.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>

CliProcess::CliProcess(const std::vector<std::string> &arguments, const std::string &scratch, const CliSetup &setup)
{
    static int count = 0;
    outPath = scratch + "/process-out" + std::to_string(count);
    // The number goes up here, after both names have used it, so the two files of one process
    // share it and the next process gets new ones.
    errPath = scratch + "/process-err" + std::to_string(count++);
    readOut = setup.stdoutPath.empty() && setup.stdoutDescriptor < 0;
    child = fork();
    // The parent leaves here, also when fork failed and `child` is -1; wait() then returns an
    // outcome whose exit code is still -1.
    if (child != 0)
        return;
    const int out = setup.stdoutDescriptor >= 0
        ? setup.stdoutDescriptor
        : open((readOut ? outPath : setup.stdoutPath).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || err < 0 || dup2(out, STDOUT_FILENO) < 0 || dup2(err, STDERR_FILENO) < 0)
        _exit(126);
    // Comes after the dup2 calls, since they would open descriptor 2 again.
    if (setup.closeStderr)
        close(STDERR_FILENO);
    ::signal(SIGPIPE, setup.ignoreSigpipe ? SIG_IGN : SIG_DFL);
    if (setup.addressSpaceBytes >= 0) {
        const rlimit limit{static_cast<rlim_t>(setup.addressSpaceBytes), static_cast<rlim_t>(setup.addressSpaceBytes)};
        setrlimit(RLIMIT_AS, &limit);
    }
    std::vector<char *> argv{const_cast<char *>(GAMATCH_CLI_PATH)};
    for (const std::string &argument : arguments)
        argv.push_back(const_cast<char *>(argument.c_str()));
    argv.push_back(nullptr);
    execv(GAMATCH_CLI_PATH, argv.data());
    // Reached only when execv failed. _exit skips the exit handlers and the unwritten stream
    // buffers copied from the test process.
    _exit(127);
}

CliProcess::~CliProcess()
{
    if (child > 0) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    }
}

bool CliProcess::waitUntilBlockedIn(const std::string &kernelFunction, std::chrono::seconds limit) const
{
    const std::string wchan = "/proc/" + std::to_string(child) + "/wchan";
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        // Zeroed because a child that still runs leaves si_pid at 0 under WNOHANG; any other value
        // means it has ended.
        siginfo_t ended{};
        // Looks without reaping: wait() still collects the status.
        if (child <= 0 || waitid(P_PID, static_cast<id_t>(child), &ended, WEXITED | WNOHANG | WNOWAIT) != 0
            || ended.si_pid != 0)
            return false;
        // Kernels name the same wait differently: pipe_read, anon_pipe_read.
        if (readFile(wchan).find(kernelFunction) != std::string::npos)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

void CliProcess::signal(int signalNumber) const
{
    if (child > 0)
        kill(child, signalNumber);
}

CliOutcome CliProcess::wait(std::chrono::seconds limit, bool *ended)
{
    CliOutcome outcome;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    rusage usage{};
    pid_t done = 0;
    while (child > 0 && (done = wait4(child, &status, WNOHANG, &usage)) == 0
           && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Set before the kill below, so a run stopped at the limit reports false although it is reaped
    // too.
    if (ended != nullptr)
        *ended = done == child;
    if (child > 0 && done != child) {
        kill(child, SIGKILL);
        done = wait4(child, &status, 0, &usage);
    }
    if (done == child) {
        // A run killed at the limit by SIGKILL (9) gives 128 + 9 = 137.
        outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        outcome.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
            + static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
        outcome.maxResidentKb = usage.ru_maxrss;
    }
    // A reaped process number may be given to another process, which the destructor must not kill.
    child = -1;
    outcome.out = readOut ? readFile(outPath) : std::string();
    outcome.err = readFile(errPath);
    return outcome;
}

CliOutcome runCli(const std::vector<std::string> &arguments, const std::string &scratch, const CliSetup &setup)
{
    // Only a hang guard: these runs end by themselves in well under a second.
    return CliProcess(arguments, scratch, setup).wait(std::chrono::minutes(5));
}

std::string makeScratchFolder()
{
    // A writable array, because mkdtemp puts the chosen name over the X's.
    char pattern[] = "/tmp/gamatch-cli-process-XXXXXX";
    return mkdtemp(pattern) != nullptr ? std::string(pattern) : std::string();
}

void removeScratchFolder(const std::string &folder)
{
    if (!folder.empty())
        std::system(("rm -rf '" + folder + "'").c_str());
}
