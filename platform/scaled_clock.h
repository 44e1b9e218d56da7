#pragma once
// A clock whose time passes a whole number of times faster than another's.
#include <cstdint>

#include "platform/clock.h"

namespace platform {

// Another clock's time passing `factor` times faster: its milliseconds are the base
// clock's times `factor`, and every wait lasts a `factor`th of the base clock's time (a
// program's periodic jobs in tests: arbmain --lan-time-scale).
class ScaledClock final : public IClock {
 public:
  ScaledClock(IClock& base, std::uint32_t factor) : base_(base), factor_(factor == 0 ? 1 : factor) {}
  std::uint64_t nowMs() const override { return base_.nowMs() * factor_; }
  void sleepMs(std::uint32_t ms) override { base_.sleepMs(scaled(ms)); }
  void sleepUs(std::uint32_t us) override { base_.sleepUs(scaled(us)); }
  bool waitReadableMs(int fd, std::uint32_t ms) override { return base_.waitReadableMs(fd, scaled(ms)); }
  bool waitEventMs(int fd, std::uint32_t ms) override { return base_.waitEventMs(fd, scaled(ms)); }

 private:
  std::uint32_t scaled(std::uint32_t t) const {
    return static_cast<std::uint32_t>((std::uint64_t{t} + factor_ - 1) / factor_);
  }
  IClock& base_;
  std::uint32_t factor_;
};

}  // namespace platform
