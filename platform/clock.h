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
  // Short hardware settling waits. A clock without a finer grain waits whole milliseconds.
  virtual void sleepUs(std::uint32_t us) { sleepMs((us + 999) / 1000); }
  // Waits until the descriptor `fd` is readable or `ms` milliseconds have passed; true
  // when it is readable. The descriptor is not read. This default looks at the
  // descriptor, and when nothing is there sleeps the whole time and looks once more.
  virtual bool waitReadableMs(int fd, std::uint32_t ms);
  // A worker thread's wait between periodic jobs: until `fd` is readable or `ms`
  // milliseconds of this clock have passed; true when readable. Unlike waitReadableMs it
  // never moves a clock that others drive: this default looks at the descriptor in short
  // real-time slices until this clock's time has reached the end.
  virtual bool waitEventMs(int fd, std::uint32_t ms);
};

// Waits for real.
class RealClock final : public IClock {
 public:
  std::uint64_t nowMs() const override;
  void sleepMs(std::uint32_t ms) override;
  void sleepUs(std::uint32_t us) override;
  // Blocks on the descriptor itself: it returns as soon as the descriptor is readable.
  bool waitReadableMs(int fd, std::uint32_t ms) override;
  bool waitEventMs(int fd, std::uint32_t ms) override { return waitReadableMs(fd, ms); }
};

// Time moves only when somebody sleeps or advances it: a sleep returns at once, and a
// wait for a descriptor looks at it without waiting and then lets the time pass.
class VirtualClock final : public IClock {
 public:
  std::uint64_t nowMs() const override { return now_.load(); }
  void sleepMs(std::uint32_t ms) override { now_ += ms; nowUs_ += std::uint64_t{ms} * 1000; }
  // Microsecond waits add up; nowMs() moves once they make a whole millisecond.
  void sleepUs(std::uint32_t us) override {
    const std::uint64_t before = nowUs_.fetch_add(us);
    now_ += (before + us) / 1000 - before / 1000;
  }
  void advanceMs(std::uint64_t ms) { now_ += ms; nowUs_ += ms * 1000; }
  // Total time slept or advanced, in microseconds.
  std::uint64_t nowUs() const { return nowUs_.load(); }

 private:
  std::atomic<std::uint64_t> now_{0};
  std::atomic<std::uint64_t> nowUs_{0};
};

// The clock in force (a RealClock until replaced). setClock(nullptr) restores it.
IClock& clock();
void setClock(IClock* clock);

// Shorthands for the clock in force.
inline void sleepMs(std::uint32_t ms) { clock().sleepMs(ms); }
inline void sleepUs(std::uint32_t us) { clock().sleepUs(us); }
inline std::uint64_t nowMs() { return clock().nowMs(); }
inline bool waitReadableMs(int fd, std::uint32_t ms) { return clock().waitReadableMs(fd, ms); }
inline bool waitEventMs(int fd, std::uint32_t ms) { return clock().waitEventMs(fd, ms); }

// Waits that only give the hardware time to settle (EEPROM write cycles, DDS and
// delay-line steps, register handshakes). A simulated FPGA needs no such time: once it is
// in use, these return at once under the real clock. A clock set with setClock (a test's
// VirtualClock) still counts them.
void setHardwareSimulated(bool simulated);
void settleMs(std::uint32_t ms);
void settleUs(std::uint32_t us);

// Replaces the clock for one scope (tests).
class ScopedClock {
 public:
  explicit ScopedClock(IClock& c) { setClock(&c); }
  ~ScopedClock() { setClock(nullptr); }
  ScopedClock(const ScopedClock&) = delete;
  ScopedClock& operator=(const ScopedClock&) = delete;
};

}  // namespace platform
