#include "StopSignals.h"

#include <csignal>

#include <signal.h>

namespace {

std::atomic<int> firstSignal = 0;
std::atomic<bool> stopRequested = false;
std::atomic<StopSignals::StopFunction> targetFunction = nullptr;
std::atomic<void *> targetContext = nullptr;

extern "C" void onStopSignal(int signalNumber)
{
    int expected = 0;
    if (!firstSignal.compare_exchange_strong(expected, signalNumber)) {
        // The second signal: the user does not want to wait for the generation to end.
        std::signal(signalNumber, SIG_DFL);
        raise(signalNumber);
        return;
    }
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
