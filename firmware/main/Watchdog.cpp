#include "firmware/main/Watchdog.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <exception>
#include <string>

#include "firmware/foundation/Log.h"
#include "platform/clock.h"
#include "platform/instrument_paths.h"

extern char** environ;

namespace {
std::atomic<pid_t> m_watchdogPid{-1};
}  // namespace

pid_t StartWatchdog() {
  std::string path;
  try {
    path = platform::instrumentPath("/opt/kavor/watchdog.sh");
  } catch (const std::exception& e) {
    LOG_ERR("%s() (line %d): %s.\n", __func__, __LINE__, e.what());
    return -1;
  }
  if (::access(path.c_str(), X_OK) != 0) {
    LOG_INF("%s() (line %d): no watchdog script.\n", __func__, __LINE__);
    return -1;
  }
  char* argv[] = {path.data(), nullptr};
  pid_t pid = -1;
  if (::posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, environ) != 0) {
    LOG_ERR("%s() (line %d): the watchdog could not be started.\n", __func__, __LINE__);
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
  const pid_t pid = m_watchdogPid.exchange(-1);
  if (pid <= 0) return;
  ::kill(pid, SIGUSR2);
  // A second to end on its own, then it is ended.
  for (int i = 0; i < 100; ++i) {
    if (::waitpid(pid, nullptr, WNOHANG) == pid) return;
    platform::sleepMs(10);
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
}
