/*
 * Keeps the pid of the watchdog child started by CFwUpdater::RunFwWatchdogProc in an atomic, so
 * any thread can signal or end it.
 */
#include "firmware/main/Watchdog.h"

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>

#include "firmware/foundation/Log.h"
#include "firmware/storage/CFwUpdater.h"
#include "platform/clock.h"

namespace {
std::atomic<pid_t> m_watchdogPid{-1};
}  // namespace

pid_t StartWatchdog() {
  const pid_t pid = CFwUpdater::RunFwWatchdogProc();
  if (pid < 0) {
    LOG_INF("%s() (line %d): no watchdog runs.\n", __func__, __LINE__);
    return -1;
  }
  m_watchdogPid.store(pid);
  LOG_INF("%s() (line %d): watchdog pid=%d.\n", __func__, __LINE__, static_cast<int>(pid));
  return pid;
}

pid_t WatchdogPid() { return m_watchdogPid.load(); }

int SignalWatchdog(int sig) {
  const pid_t pid = m_watchdogPid.load();
  return pid > 0 ? ::kill(pid, sig) : -1;
}

void EndWatchdog() {
  // exchange(-1) clears the pid before signalling, so a second call, or one with no watchdog,
  // returns at once.
  const pid_t pid = m_watchdogPid.exchange(-1);
  if (pid <= 0) return;
  ::kill(pid, SIGUSR2);
  // A second to end on its own, then it is ended.
  for (int i = 0; i < 100; ++i) {
    // 100 polls of 10 ms give the child about one second after SIGUSR2 before SIGKILL; the final
    // blocking waitpid then reaps it.
    if (::waitpid(pid, nullptr, WNOHANG) == pid) return;
    platform::sleepMs(10);
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
}
