/*
 * Keeps the start-up flag and the restart moment in atomics so any thread can read and set them,
 * and passes the main loop's wake-up through to the platform wake event. The restart moment is
 * stored as an absolute millisecond stamp on platform::nowMs, with -1 for none, so the time left
 * is recomputed on every query.
 */
#include "firmware/instrument/AppState.h"

#include <atomic>

#include "platform/clock.h"
#include "platform/main_wake.h"

namespace {

std::atomic<bool> g_mainInitFinished{false};
// Restart moment in milliseconds of the clock seam, -1 when none.
std::atomic<long long> g_restartAtMs{-1};

}  // namespace

bool IsMainInitFinished() { return g_mainInitFinished.load(); }
void SetMainInitFinished(bool finished) { g_mainInitFinished.store(finished); }

void SetAppRestartTime(long seconds) {
  if (seconds < 0) {
    g_restartAtMs.store(-1);
    return;
  }
  g_restartAtMs.store(static_cast<long long>(platform::nowMs()) + static_cast<long long>(seconds) * 1000);
  // Wakes a main loop blocked in AppWakeWait so it sees the new restart moment at once.
  AppWakeNotify();
}

long long AppRestartMsLeft() {
  const long long at = g_restartAtMs.load();
  if (at < 0) return -1;
  const long long left = at - static_cast<long long>(platform::nowMs());
  return left <= 0 ? 0 : left;
}

long GetAppRestartTime() {
  const long long left = AppRestartMsLeft();
  // Rounds up: 1 ms left gives 1 s, 1001 ms gives 2 s, and 0 gives 0.
  return left < 0 ? -1 : static_cast<long>((left + 999) / 1000);
}

bool IsTimeToRestartApp() {
  const long long at = g_restartAtMs.load();
  return at >= 0 && static_cast<long long>(platform::nowMs()) >= at;
}

void AppWakeNotify() { platform::raiseMainWake(); }

bool AppWakeWait(std::uint32_t ms) { return platform::waitMainWake(ms); }
