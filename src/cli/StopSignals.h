// Ctrl-C and SIGTERM as a request to end the work: once the work has begun,
// the first one asks the running search or batch to end after its current
// generation, so that files are completed and the summary printed; a second
// one ends the process at once. Before that, while inputs and outputs are
// opened and read (a FIFO can keep an open or a read waiting for ever),
// there is nothing to complete: the first signal ends the process at once,
// with its status and a line on standard error.
#pragma once

#include <atomic>

namespace StopSignals {

// Installs the handlers for SIGINT and SIGTERM, and the default action for
// SIGPIPE, whatever the parent left: a reader that goes away (`| head`)
// ends the program quietly with status 141.
void install();

// From now on the first signal asks the work to end instead of ending the
// process. Setting a target implies it.
void beginWork();

// The signal received first, or 0.
int received();
// Set by the first signal; read once per generation by every run.
const std::atomic<bool> &requested();

// Called by the handler with `context`: it must be safe in a signal handler
// (store to atomics only). The handler runs on the thread that installed
// the target; nullptr removes it.
using StopFunction = void (*)(void *context);
void setTarget(StopFunction function, void *context);

// The exit status for the signal received: 128 + its number.
int exitCode();

} // namespace StopSignals
