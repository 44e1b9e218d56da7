#include "platform/main_wake.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>

#include "platform/clock.h"

namespace platform {
namespace {

// Opened before main runs, so a signal handler never has to open it; -1 until then and
// when the kernel refused (the wait then only passes time).
constinit int g_wakeFd = -1;
[[maybe_unused]] const bool g_wakeOpened = [] {
  g_wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  return true;
}();

}  // namespace

void raiseMainWake() {
  if (g_wakeFd < 0) return;
  const int saved = errno;
  const std::uint64_t one = 1;
  (void)!::write(g_wakeFd, &one, sizeof one);  // a full counter is already a pending wake-up
  errno = saved;
}

bool takeMainWake() {
  std::uint64_t count = 0;
  return g_wakeFd >= 0 && ::read(g_wakeFd, &count, sizeof count) == static_cast<ssize_t>(sizeof count);
}

bool waitMainWake(std::uint32_t ms) {
  if (g_wakeFd < 0) {
    sleepMs(ms);
    return false;
  }
  // A raised event leaves the descriptor readable, so the wait returns at once for it.
  return waitReadableMs(g_wakeFd, ms) && takeMainWake();
}

}  // namespace platform
