#pragma once
// Process-wide state of the program that the device API and the main loop share: the
// end of start-up, the application restart timer and the wake-up of the main loop.
//
// The restart timer counts on the clock seam (platform::nowMs). The wake-up is the main
// thread's wake-up event (platform/main_wake.h): AppWakeNotify only writes its counter,
// so threads and signal handlers may call it, and AppWakeWait blocks on it.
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
// Milliseconds until the restart moment (0 when it has come), -1 when none is scheduled.
long long AppRestartMsLeft();

// Wakes a main loop waiting in AppWakeWait (async-signal-safe).
void AppWakeNotify();
// Waits until AppWakeNotify was called or `ms` milliseconds of the clock seam passed;
// true when woken, at once when a notification was already pending. Pending
// notifications are consumed. Under a VirtualClock the time passes without waiting.
bool AppWakeWait(std::uint32_t ms);
