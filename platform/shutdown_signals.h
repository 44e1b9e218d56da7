#pragma once
// SIGINT and SIGTERM ask the program to end in order: the handler only sets a flag
// that the main loop reads, and wakes the main loop (platform/main_wake.h).

namespace platform {

void installShutdownSignals();
bool shutdownRequested();
// The signal that asked for the shutdown, 0 when none did.
int shutdownSignal();

}  // namespace platform
