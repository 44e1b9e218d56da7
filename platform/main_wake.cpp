#include "platform/main_wake.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/clock.h"

namespace platform {
namespace {

// A pipe: a write to it wakes its reader as a hand-over (the kernel may run the woken
// main thread on the writer's processor at once), where a counter descriptor would wake
// it on a processor of its own. Both ends are non-blocking. Opened before main runs, so
// a signal handler never has to open it; -1 until then and when the kernel refused (the
// wait then only passes time).
constinit int g_wakeRead = -1;
constinit int g_wakeWrite = -1;
[[maybe_unused]] const bool g_wakeOpened = [] {
  int fds[2];
  if (::pipe2(fds, O_NONBLOCK | O_CLOEXEC) == 0) {
    g_wakeRead = fds[0];
    g_wakeWrite = fds[1];
  }
  return true;
}();

}  // namespace

void raiseMainWake() {
  if (g_wakeWrite < 0) return;
  const int saved = errno;
  const char one = 1;
  (void)!::write(g_wakeWrite, &one, 1);  // a full pipe is already a pending wake-up
  errno = saved;
}

bool takeMainWake() {
  if (g_wakeRead < 0) return false;
  // One read takes every raising but when more than a buffer full are pending.
  char buf[256];
  ssize_t n = ::read(g_wakeRead, buf, sizeof buf);
  const bool raised = n > 0;
  while (n == static_cast<ssize_t>(sizeof buf)) n = ::read(g_wakeRead, buf, sizeof buf);
  return raised;
}

bool waitMainWake(std::uint32_t ms) {
  if (g_wakeRead < 0) {
    sleepMs(ms);
    return false;
  }
  // A raised event leaves the descriptor readable, so the wait returns at once for it.
  return waitReadableMs(g_wakeRead, ms) && takeMainWake();
}

}  // namespace platform
