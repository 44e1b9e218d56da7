#include "platform/main_wake.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "platform/clock.h"

namespace platform {
namespace {

// The raised event is a flag; the pipe only wakes a main thread that sleeps on it. A
// write to a pipe hands over to the waiting reader (the kernel may run the woken main
// thread on the writer's processor at once). Both ends are non-blocking. Opened before
// main runs, so a signal handler never has to open it; -1 until then and when the kernel
// refused (the wait then only passes time).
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
// Lock-free, so a signal handler may set them. The raiser sets `pending` before it looks
// at `sleeping`, the waiter sets `sleeping` before it looks at `pending` again: one of
// the two always sees the other, so a raising is never left unseen in a sleep.
constinit std::atomic<bool> g_pending{false};
constinit std::atomic<bool> g_sleeping{false};
static_assert(std::atomic<bool>::is_always_lock_free);

void drainPipe() {
  char buf[256];
  while (::read(g_wakeRead, buf, sizeof buf) == static_cast<ssize_t>(sizeof buf)) {
  }
}

}  // namespace

void raiseMainWake() {
  g_pending.store(true);
  if (g_wakeWrite < 0 || !g_sleeping.load()) return;
  const int saved = errno;
  const char one = 1;
  (void)!::write(g_wakeWrite, &one, 1);  // a full pipe is already a pending wake-up
  errno = saved;
}

bool takeMainWake() { return g_pending.exchange(false); }

bool waitMainWake(std::uint32_t ms) {
  if (g_pending.exchange(false)) return true;
  g_sleeping.store(true);
  if (!g_pending.load()) {
    if (g_wakeRead < 0) {
      sleepMs(ms);
    } else {
      // A byte can stand in the pipe without a raising: a raiser that saw the previous
      // wait asleep writes after that wait already took the flag. Such a byte ends the
      // sleep early; the wait then goes on for the rest of its time.
      const std::uint64_t end = nowMs() + ms;
      std::uint32_t left = ms;
      while (waitReadableMs(g_wakeRead, left)) {
        drainPipe();
        const std::uint64_t now = nowMs();
        if (g_pending.load() || now >= end) break;
        left = static_cast<std::uint32_t>(end - now);
      }
    }
  }
  g_sleeping.store(false);
  return g_pending.exchange(false);
}

}  // namespace platform
