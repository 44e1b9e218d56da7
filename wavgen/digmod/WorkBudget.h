#pragma once
// A budget of elementary steps (lengths, values tried, divisor and window trials,
// candidates, comparisons) for the layout searches of one design. The symbol rate, the
// carrier and the list come from any remote client and the design runs on the thread that
// serves every interface, so a design that would take too long ends with
// WorkLimitReached instead. Functions that take a WorkBudget* run unbounded with null.
#include <cstdint>
#include <limits>
#include <stdexcept>

namespace KavorElectronics::WavGen::ModCore {

class WorkLimitReached : public std::runtime_error {
 public:
  WorkLimitReached() : std::runtime_error("work limit reached") {}
};

class WorkBudget {
 public:
  explicit WorkBudget(uint64_t limit = std::numeric_limits<uint64_t>::max()) : limit_(limit) {}

  // Counts steps; raises WorkLimitReached once more than the limit have been counted.
  void Spend(uint64_t steps) {
    if (steps > limit_ - used_) {
      used_ = limit_;
      throw WorkLimitReached();
    }
    used_ += steps;
  }
  uint64_t Used() const { return used_; }
  uint64_t Limit() const { return limit_; }

 private:
  uint64_t limit_;
  uint64_t used_ = 0;
};

// Spend on an optional budget.
inline void SpendWork(WorkBudget* budget, uint64_t steps) {
  if (budget != nullptr) budget->Spend(steps);
}

}  // namespace KavorElectronics::WavGen::ModCore
