#include "StopSignals.h"

#include <csignal>

#include <signal.h>
#include <unistd.h>

namespace {

std::atomic<int> firstSignal = 0;
std::atomic<bool> stopRequested = false;
std::atomic<StopSignals::StopFunction> targetFunction = nullptr;
std::atomic<void *> targetContext = nullptr;
std::atomic<bool> workBegun = false;

// Only async-signal-safe calls: the text is written as it is, then _exit.
[[noreturn]] void endAtOnce(int signalNumber)
{
    static const char ctrlC[] = "gamatch-cli: interrupted by Ctrl-C\n";
    static const char sigterm[] = "gamatch-cli: interrupted by SIGTERM\n";
    const bool interrupt = signalNumber == SIGINT;
    const ssize_t ignored = write(STDERR_FILENO, interrupt ? ctrlC : sigterm, interrupt ? sizeof ctrlC - 1 : sizeof sigterm - 1);
    (void)ignored;
    _exit(128 + signalNumber);
}

extern "C" void onStopSignal(int signalNumber)
{
    int expected = 0;
    if (!firstSignal.compare_exchange_strong(expected, signalNumber)) {
        // The second signal: the user does not want to wait for the generation to end.
        std::signal(signalNumber, SIG_DFL);
        raise(signalNumber);
        return;
    }
    if (!workBegun.load())
        endAtOnce(signalNumber);
    stopRequested = true;
    if (const StopSignals::StopFunction function = targetFunction.load())
        function(targetContext.load());
}

} // namespace

namespace StopSignals {

void install()
{
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    // Restarted calls: a signal must not make a write of the trace fail.
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    std::signal(SIGPIPE, SIG_DFL);
}

void beginWork()
{
    workBegun = true;
}

int received()
{
    return firstSignal.load();
}

const std::atomic<bool> &requested()
{
    return stopRequested;
}

void setTarget(StopFunction function, void *context)
{
    // The context goes first and away last, so the handler never pairs a function with the wrong one.
    if (function != nullptr) {
        beginWork();
        targetContext = context;
        targetFunction = function;
    } else {
        targetFunction = nullptr;
        targetContext = nullptr;
    }
}

int exitCode()
{
    return 128 + received();
}

} // namespace StopSignals
