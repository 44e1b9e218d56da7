#pragma once
// The wake-up event of the main thread: any thread or signal handler raises it, and the
// main loop, when a turn found no work, blocks on it (through the clock seam) until it
// is raised or the loop's time-out has passed. Raising it sets a flag and, only while the
// main thread sleeps, writes one byte to a pipe, so it is async-signal-safe; raisings
// that come before the wait are kept, never lost.

#include <cstdint>

namespace platform {

// Raises the event (any thread, signal handlers too).
void raiseMainWake();
// Takes a raised event: true when one was pending. Every pending raising is consumed.
bool takeMainWake();
// Waits until the event is raised or `ms` milliseconds of the clock in force passed, and
// takes it; true when it was raised. A VirtualClock answers without waiting for real.
bool waitMainWake(std::uint32_t ms);

}  // namespace platform
