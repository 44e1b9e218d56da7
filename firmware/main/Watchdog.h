#pragma once
// The watchdog script "/opt/kavor/watchdog.sh" runs as a child of arbmain: SIGUSR1 asks
// it to restart the application, SIGUSR2 tells it of any other end.
#include <sys/types.h>

// Starts the script through the shell (CFwUpdater::RunFwWatchdogProc) when it is
// executable under the instrument root, and keeps its pid; the pid, or -1.
pid_t StartWatchdog();
// Sends a signal to the running watchdog: 0, or -1 (none runs, or kill failed).
int SignalWatchdog(int sig);
// Tells the watchdog of the end (SIGUSR2) and reaps it, ending it when it lingers.
void EndWatchdog();
// The pid of the running watchdog, -1 when none.
pid_t WatchdogPid();
