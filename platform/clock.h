#pragma once
// Every wait of the firmware (millisecond pauses, the boot wait, EEPROM timing) goes
// through this seam, so tests and the simulated instrument never sleep for real
// seconds unless asked.
#include <atomic>
#include <chrono>
#include <cstdint>

namespace platform {

class IClock {
 public:
  virtual ~IClock() = default;
  // Monotonic milliseconds since an arbitrary start.
  virtual std::uint64_t nowMs() const = 0;
  virtual void sleepMs(std::uint32_t ms) = 0;
};

// Waits for real.
class RealClock final : public IClock {
 public:
  std::uint64_t nowMs() const override;
  void sleepMs(std::uint32_t ms) override;
};

// Time moves only when somebody sleeps or advances it: a sleep returns at once.
class VirtualClock final : public IClock {
 public:
  std::uint64_t nowMs() const override { return now_.load(); }
  void sleepMs(std::uint32_t ms) override { now_ += ms; }
  void advanceMs(std::uint64_t ms) { now_ += ms; }

 private:
  std::atomic<std::uint64_t> now_{0};
};

// The clock in force (a RealClock until replaced). setClock(nullptr) restores it.
IClock& clock();
void setClock(IClock* clock);

// Shorthands for the clock in force.
inline void sleepMs(std::uint32_t ms) { clock().sleepMs(ms); }
inline std::uint64_t nowMs() { return clock().nowMs(); }

// Replaces the clock for one scope (tests).
class ScopedClock {
 public:
  explicit ScopedClock(IClock& c) { setClock(&c); }
  ~ScopedClock() { setClock(nullptr); }
  ScopedClock(const ScopedClock&) = delete;
  ScopedClock& operator=(const ScopedClock&) = delete;
};

}  // namespace platform
