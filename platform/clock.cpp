#include "platform/clock.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <thread>

#include "platform/device_slot.h"

namespace platform {
namespace {

RealClock& realClock() {
  static RealClock c;
  return c;
}

// poll() of one descriptor for input; true when it is readable (or in error, which a
// read then reports). A negative time-out waits without limit.
bool pollReadable(int fd, int timeoutMs) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, timeoutMs) > 0 && p.revents != 0;
}

}  // namespace

bool IClock::waitReadableMs(int fd, std::uint32_t ms) {
  if (pollReadable(fd, 0)) return true;
  sleepMs(ms);
  return pollReadable(fd, 0);
}

bool IClock::waitEventMs(int fd, std::uint32_t ms) {
  constexpr int kSliceMs = 10;
  const std::uint64_t end = nowMs() + ms;
  for (;;) {
    if (pollReadable(fd, 0)) return true;
    if (nowMs() >= end) return false;
    if (pollReadable(fd, kSliceMs)) return true;
  }
}

std::uint64_t RealClock::nowMs() const {
  using namespace std::chrono;
  return static_cast<std::uint64_t>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void RealClock::sleepMs(std::uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

void RealClock::sleepUs(std::uint32_t us) { std::this_thread::sleep_for(std::chrono::microseconds(us)); }

bool RealClock::waitReadableMs(int fd, std::uint32_t ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
    pollfd p{fd, POLLIN, 0};
    const int r = ::poll(&p, 1, static_cast<int>(std::clamp<long long>(left, 0, INT_MAX)));
    if (r > 0) return p.revents != 0;
    // A signal ends the wait early; its handler may have made the descriptor readable.
    if (r < 0 && errno == EINTR && left > 0) continue;
    return false;
  }
}

IClock& clock() {
  IClock* c = installedDevice<IClock>().load();
  return c != nullptr ? *c : realClock();
}

void setClock(IClock* c) { installedDevice<IClock>().store(c); }

namespace {
std::atomic<bool> g_hardwareSimulated{false};

// True when a settling wait should pass time: real hardware, or a clock set by a test.
bool settlingWaits() { return !g_hardwareSimulated.load() || installedDevice<IClock>().load() != nullptr; }
}  // namespace

void setHardwareSimulated(bool simulated) { g_hardwareSimulated.store(simulated); }

void settleMs(std::uint32_t ms) {
  if (settlingWaits()) clock().sleepMs(ms);
}

void settleUs(std::uint32_t us) {
  if (settlingWaits()) clock().sleepUs(us);
}

}  // namespace platform
