/*
 * Reads the wall clock into a timespec and shifts it by milliseconds. tv_nsec stays within 0 to
 * 999,999,999, and moving back clamps at 0, 0. GetFutureTimeSpec reads the clock and then shifts
 * it, which gives the absolute deadline that timed waits take.
 */
#include "firmware/foundation/TimeSpec.h"

#include <cstdint>

namespace {
constexpr long kNsPerSec = 1000000000L;
constexpr long kNsPerMs = 1000000L;
}  // namespace

extern "C" void GetCurrTimeSpec(struct timespec* ts) {
  if (ts == nullptr) return;
  if (clock_gettime(CLOCK_REALTIME, ts) == 0) return;
  // POSIX fixes CLOCKS_PER_SEC at 1,000,000, so the ticks are split as microseconds.
  const std::clock_t us = std::clock();
  ts->tv_sec = static_cast<time_t>(us / 1000000);
  ts->tv_nsec = static_cast<long>(us % 1000000) * 1000L;
}

extern "C" void IncrementTimeSpec(struct timespec* ts, long ms) {
  if (ts == nullptr || ms == 0) return;
  if (ms > 0) {
    ts->tv_sec += static_cast<time_t>(ms / 1000);
    ts->tv_nsec += (ms % 1000) * kNsPerMs;
    // 900,000,000 ns plus 250 ms gives 1,150,000,000, which carries one second and leaves
    // 150,000,000.
    if (ts->tv_nsec >= kNsPerSec) {
      ts->tv_sec += static_cast<time_t>(ts->tv_nsec / kNsPerSec);
      ts->tv_nsec %= kNsPerSec;
    }
    return;
  }
  // Moving back: work in whole nanoseconds of 64 bits (no overflow for any long ms).
  const int64_t back = -static_cast<int64_t>(ms / 1000) * kNsPerSec - static_cast<int64_t>(ms % 1000) * kNsPerMs;
  const int64_t secs = static_cast<int64_t>(ts->tv_sec) - back / kNsPerSec;
  int64_t nsec = static_cast<int64_t>(ts->tv_nsec) - back % kNsPerSec;
  int64_t s = secs;
  // Borrow one second when the nanoseconds go negative.
  if (nsec < 0) {
    nsec += kNsPerSec;
    --s;
  }
  // Results at or before the epoch become 0, 0.
  if (s < 0 || (s == 0 && nsec == 0)) {
    ts->tv_sec = 0;
    ts->tv_nsec = 0;
    return;
  }
  ts->tv_sec = static_cast<time_t>(s);
  ts->tv_nsec = static_cast<long>(nsec);
}

extern "C" struct timespec GetFutureTimeSpec(long ms) {
  struct timespec ts {};
  GetCurrTimeSpec(&ts);
  IncrementTimeSpec(&ts, ms);
  return ts;
}
