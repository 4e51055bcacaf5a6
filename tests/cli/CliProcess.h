// gamatch-cli started as a child process the test can watch, signal and
// wait for: standard output and error go to files, so no pipe fills up.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

struct CliSetup {
    std::string stdoutPath;      // empty: a file of the scratch folder, read back as `out`
    int stdoutDescriptor = -1;   // else this descriptor (a pipe's end) as standard output
    bool closeStderr = false;    // start with descriptor 2 closed
    bool ignoreSigpipe = false;  // start with SIGPIPE ignored, as some parents leave it
    long long addressSpaceBytes = -1; // RLIMIT_AS; -1: none
};

struct CliOutcome {
    int exitCode = -1; // 128 + signal when the program was killed
    std::string out;
    std::string err;
    double cpuSeconds = 0.0;
    long maxResidentKb = 0;
};

class CliProcess {
public:
    CliProcess(const std::vector<std::string> &arguments, const std::string &scratch, const CliSetup &setup = {});
    ~CliProcess();
    CliProcess(const CliProcess &) = delete;
    CliProcess &operator=(const CliProcess &) = delete;

    // True once the process sleeps in a kernel function whose name holds
    // `kernelFunction` (its /proc wchan), such as "wait_for_partner" for an
    // open of a FIFO or "pipe_read" for a read of an empty one; false
    // when `limit` passes first or the process has ended.
    bool waitUntilBlockedIn(const std::string &kernelFunction, std::chrono::seconds limit) const;
    void signal(int signalNumber) const;
    // The outcome once the process has ended; when it has not ended within
    // `limit`, it is killed and `ended` is false.
    CliOutcome wait(std::chrono::seconds limit, bool *ended = nullptr);

private:
    pid_t child = -1;
    std::string outPath;
    std::string errPath;
    bool readOut = true;
};

// Starts the program and waits for it, for runs that end by themselves.
CliOutcome runCli(const std::vector<std::string> &arguments, const std::string &scratch, const CliSetup &setup = {});

// A new folder under /tmp for one test suite's files, and its removal.
std::string makeScratchFolder();
void removeScratchFolder(const std::string &folder);
