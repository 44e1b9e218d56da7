// The user-defined sections of a design and the bounds within which its sample clock,
// time factor and number of duplicates may be chosen.
#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "wavgen/core/CFreqHop.h"
#include "wavgen/core/FreqHopNumeric.h"
#include "wavgen/core/LibAssert.h"
#include "wavgen/core/Limits.h"

namespace KavorElectronics::WavGen::ModCore {

void CFreqHop::InitUDSections(uint32_t nSections, const double* cwFreqs, const double* dwTimes) {
  try {
    LibAssert(nullptr != cwFreqs && 0 < nSections, "__null != cwFreqs && 0 < nSections");
    LibAssert(nullptr != dwTimes && 0 < nSections, "__null != dwTimes && 0 < nSections");
    udSects_.clear();
    totTime_ = 0.0;
    maxCwIFreq_ = RatioT();
    minCwIFreq_ = RatioT();
    totCycles_ = 0.0;
    const double res = FreqResolution();
    const double minFreq = pConstants_->MinCwFreq();
    const double maxFreq = pConstants_->MaxCwFreq();
    const double lowerBound = CwIFreqLowerBound();
    const double upperBound = CwIFreqUpperBound();
    unsigned long long largest = 0, smallest = 0;
    for (uint32_t i = 0; i < nSections; ++i) {
      const double f = cwFreqs[i];
      const double t = dwTimes[i];
      // Written so that NaN fails the range test.
      if (!(f >= minFreq && f <= maxFreq)) throw std::invalid_argument("at least one invalid cwFreq.");
      if (t < 0) throw std::invalid_argument("at least one negative time-duration.");
      if (!(t >= 0) || std::isinf(t)) throw std::invalid_argument("at least one invalid time-duration.");
      if (t > 0) {
        unsigned long long iFreq = FreqHopNumeric::ToU64(std::floor(f / res + 0.5));
        if (static_cast<double>(iFreq) > upperBound) iFreq = FreqHopNumeric::ToU64(upperBound);
        if (static_cast<double>(iFreq) < lowerBound) iFreq = FreqHopNumeric::ToU64(lowerBound);
        const double time = t * res;
        udSects_.emplace_back(time, iFreq);
        if (udSects_.size() == 1) {
          largest = smallest = iFreq;
        } else {
          largest = std::max(largest, iFreq);
          smallest = std::min(smallest, iFreq);
        }
        totTime_ += time;
        totCycles_ += t * f;
      }
    }
    maxCwIFreq_ = RatioT(largest);
    minCwIFreq_ = RatioT(smallest);
  } catch (const std::exception& e) {
    throw std::runtime_error(std::string("err in ") + "InitUDSections" + ": " + e.what());
  }
}

void CFreqHop::FindBounds() {
  try {
    rSclkLowBound_ = std::max(RSclkLowerBound(), pConstants_->MinCwCycleLen() * static_cast<double>(maxCwIFreq_));
    rSclkHighBound_ = std::min(RSclkUpperBound(), pConstants_->MaxCwCycleLen() * static_cast<double>(minCwIFreq_));
    minTFactor_ = std::max(0.0, 1.0 - maxTimeTol_ / 100.0);
    maxTFactor_ = 1.0 + maxTimeTol_ / 100.0;
    // No sample clock or no time at all (every dwell time 0): there is nothing to divide
    // by; the build refuses the bounds right after this.
    if (!(totTime_ > 0.0) || !(rSclkHighBound_ > 0.0) || rSclkLowBound_ > rSclkHighBound_) {
      minNDups_ = 0;
      maxNDups_ = 0;
      return;
    }
    // At least one pass; a tiny total time saturates instead of converting out of range.
    const double minDups = std::ceil(pConstants_->MinSegLen() / (maxTFactor_ * totTime_ * rSclkHighBound_));
    minNDups_ = std::max<uint32_t>(1, FreqHopNumeric::ToU32(minDups));
    maxNDups_ = Limits::size_t_max;
    const double l = minTFactor_ * totTime_ * rSclkLowBound_;
    if (static_cast<double>(Limits::uint_type_max) < static_cast<double>(Limits::size_t_max) * l) {
      maxNDups_ = FreqHopNumeric::ToU32(std::floor(static_cast<double>(Limits::uint_type_max) / l));
    }
  } catch (const std::exception& e) {
    throw std::runtime_error(std::string("err in ") + "FindBounds" + ": " + e.what());
  }
}

}  // namespace KavorElectronics::WavGen::ModCore
