#include "firmware/instrument/AppState.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>

#include "platform/clock.h"

namespace {

std::atomic<bool> g_mainInitFinished{false};
// Restart moment in milliseconds of the clock seam, -1 when none.
std::atomic<long long> g_restartAtMs{-1};

// The wake-up pipe, created once; [0] read end, [1] write end, both non-blocking.
int g_wakePipe[2] = {-1, -1};
std::once_flag g_wakeOnce;

void openWakePipe() {
  std::call_once(g_wakeOnce, [] {
    int fds[2];
    if (::pipe2(fds, O_NONBLOCK | O_CLOEXEC) == 0) {
      g_wakePipe[0] = fds[0];
      g_wakePipe[1] = fds[1];
    }
  });
}

// Opened before main runs, so a signal handler never has to create it.
const bool g_wakeReady = (openWakePipe(), true);

}  // namespace

bool IsMainInitFinished() { return g_mainInitFinished.load(); }
void SetMainInitFinished(bool finished) { g_mainInitFinished.store(finished); }

void SetAppRestartTime(long seconds) {
  if (seconds < 0) {
    g_restartAtMs.store(-1);
    return;
  }
  g_restartAtMs.store(static_cast<long long>(platform::nowMs()) + static_cast<long long>(seconds) * 1000);
  AppWakeNotify();
}

long GetAppRestartTime() {
  const long long at = g_restartAtMs.load();
  if (at < 0) return -1;
  const long long left = at - static_cast<long long>(platform::nowMs());
  return left <= 0 ? 0 : static_cast<long>((left + 999) / 1000);
}

bool IsTimeToRestartApp() {
  const long long at = g_restartAtMs.load();
  return at >= 0 && static_cast<long long>(platform::nowMs()) >= at;
}

void AppWakeNotify() {
  if (g_wakePipe[1] < 0) return;
  const char b = 1;
  const int saved = errno;
  (void)!::write(g_wakePipe[1], &b, 1);  // a full pipe is already a pending wake-up
  errno = saved;
}

bool AppWakeWait(std::uint32_t ms) {
  (void)g_wakeReady;
  openWakePipe();
  if (g_wakePipe[0] < 0) {
    platform::sleepMs(ms);
    return false;
  }
  // The pipe is read without blocking; the wait itself goes through the clock seam in
  // slices of at most 5 ms, so a virtual clock never waits for real.
  const std::uint64_t end = platform::nowMs() + ms;
  for (;;) {
    char buf[64];
    bool woken = false;
    while (::read(g_wakePipe[0], buf, sizeof buf) > 0) woken = true;
    if (woken) return true;
    const std::uint64_t now = platform::nowMs();
    if (now >= end) return false;
    platform::sleepMs(static_cast<std::uint32_t>(end - now < 5 ? end - now : 5));
  }
}
