#include "platform/clock.h"

#include <thread>

namespace platform {
namespace {

RealClock& realClock() {
  static RealClock c;
  return c;
}

std::atomic<IClock*>& current() {
  static std::atomic<IClock*> c{nullptr};
  return c;
}

}  // namespace

std::uint64_t RealClock::nowMs() const {
  using namespace std::chrono;
  return static_cast<std::uint64_t>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void RealClock::sleepMs(std::uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

void RealClock::sleepUs(std::uint32_t us) { std::this_thread::sleep_for(std::chrono::microseconds(us)); }

IClock& clock() {
  IClock* c = current().load();
  return c != nullptr ? *c : realClock();
}

void setClock(IClock* c) { current().store(c); }

namespace {
std::atomic<bool> g_hardwareSimulated{false};

// True when a settling wait should pass time: real hardware, or a clock set by a test.
bool settlingWaits() { return !g_hardwareSimulated.load() || current().load() != nullptr; }
}  // namespace

void setHardwareSimulated(bool simulated) { g_hardwareSimulated.store(simulated); }

void settleMs(std::uint32_t ms) {
  if (settlingWaits()) clock().sleepMs(ms);
}

void settleUs(std::uint32_t us) {
  if (settlingWaits()) clock().sleepUs(us);
}

}  // namespace platform
