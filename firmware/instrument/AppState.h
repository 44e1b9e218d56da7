#pragma once
// Process-wide state of the program that the device API and the main loop share: the
// end of start-up, the application restart timer and the wake-up of the main loop.
//
// The restart timer counts on the clock seam (platform::nowMs). The wake-up is a pipe:
// AppWakeNotify only writes one byte, so threads and signal handlers may call it.
#include <cstdint>

// True from the successful end of start-up until teardown begins.
bool IsMainInitFinished();
void SetMainInitFinished(bool finished);

// The application restarts `seconds` from now; a negative value cancels the restart.
void SetAppRestartTime(long seconds);
// Seconds until the restart, -1 when none is scheduled, never below 0.
long GetAppRestartTime();
// True when a restart is scheduled and its moment has come.
bool IsTimeToRestartApp();

// Wakes a main loop waiting in AppWakeWait (async-signal-safe).
void AppWakeNotify();
// Waits until AppWakeNotify was called or `ms` milliseconds of the clock seam passed;
// true when woken. Pending notifications are consumed.
bool AppWakeWait(std::uint32_t ms);
