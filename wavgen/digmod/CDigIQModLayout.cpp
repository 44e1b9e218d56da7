// The I/Q engine's layout contract: the carrier-cycle choice and the final validation of a
// built plan.
//
// Carrier cycle: for a segment of 4q samples the cycle is 4d with d a divisor of q, so the
// segment holds c = q / d whole cycles with quarter-cycle points on samples. The ideal
// quarter cycle is x = sclk / (4 cwFreq); the candidates are lo, the largest divisor of q
// not above floor(x), and hi, the smallest not below ceil(x); the one with the smaller
// carrier error wins (hi on a tie). In terms of c the achieved carrier is
// sclk x c / segLen, so the error of c is |c / c* - 1| with c* = q / x.
#include <algorithm>
#include <cmath>
#include <limits>

#include "wavgen/core/FreqHopNumeric.h"
#include "wavgen/core/LibAssert.h"
#include "wavgen/digmod/CDigIQMod.h"
#include "wavgen/digmod/CDigIQModInternal.h"

namespace KavorElectronics::WavGen::ModCore {

namespace DigIQ {

namespace {

uint32_t ISqrt(uint32_t q) {
  auto r = static_cast<uint32_t>(std::sqrt(static_cast<double>(q)));
  while (static_cast<uint64_t>(r) * r > q) --r;
  while (static_cast<uint64_t>(r + 1) * (r + 1) <= q) ++r;
  return r;
}

// lo and hi from the divisor pairs (i, q / i), i <= sqrt q. loMax = floor(x) (0: no lo),
// hiMin = ceil(x) (above q: no hi). hi 0 means none.
void DivisorPairs(uint32_t q, uint32_t loMax, uint32_t hiMin, uint32_t& lo, uint32_t& hi, WorkBudget* budget) {
  lo = 0;
  hi = 0;
  const bool wantLo = loMax != 0 && loMax < q;
  const bool wantHi = hiMin <= q && hiMin > 1;
  if (loMax >= q) lo = q;
  if (hiMin == 1) hi = 1;
  if (!wantLo && !wantHi) return;
  const uint32_t root = ISqrt(q);
  SpendWork(budget, root);
  for (uint32_t i = 1; i <= root; ++i) {
    if (q % i != 0) continue;
    for (const uint32_t d : {i, q / i}) {
      if (wantLo && d <= loMax && d > lo) lo = d;
      if (wantHi && d >= hiMin && (hi == 0 || d < hi)) hi = d;
    }
  }
}

}  // namespace

CwResult CwCycleChoice(double sclk, double cwFreq, uint32_t segLen, const CwLimits& cc, uint32_t& cwCycleLen,
                       double& factor, const double* best, WorkBudget* budget) {
  SpendWork(budget, 1);
  const uint32_t ppa = cc.ppa;
  // Written so that a clock that is not a number fails.
  if (segLen < cc.minSegLen || segLen > cc.maxSegLen || ppa == 0 || segLen % ppa != 0 ||
      !(sclk >= cc.minSclk && sclk <= cc.maxSclk)) {
    return CwResult::False;
  }
  cwCycleLen = 1;
  factor = 1.0;
  if (cwFreq <= 0) return CwResult::True;
  LibAssert(segLen % 4 == 0, "segLen % 4 == 0");
  const uint32_t q = segLen / 4;
  const double x = sclk / (4 * cwFreq);
  if (std::isnan(x)) return CwResult::False;  // a carrier that is not a number
  // floor(x) and ceil(x), kept within 0..q+1 (no conversion of a huge x).
  const uint32_t loMax = x >= q ? q : static_cast<uint32_t>(std::floor(x));
  const uint32_t hiMin = x > q ? q + 1 : static_cast<uint32_t>(std::ceil(x));
  const bool hasLo = loMax != 0;
  const bool hasHi = hiMin <= q;
  if (!hasLo && !hasHi) return CwResult::False;

  uint32_t lo = 0, hi = 0;
  bool loIn = hasLo, hiIn = hasHi;  // found within the window (all of them without one)
  bool exact = best == nullptr;
  if (!exact) {
    // The c whose error can reach best, widened by one each side against rounding.
    const double cStar = q / x;
    const double wLo = std::floor(cStar * (1.0 - *best)) - 1.0;
    const double wHi = std::ceil(cStar * (1.0 + *best)) + 1.0;
    const uint32_t cLo = wLo <= 1.0 ? 1 : static_cast<uint32_t>(std::fmin(wLo, q));
    const uint32_t cHi = wHi >= q ? q : static_cast<uint32_t>(std::fmax(wHi, 1.0));
    // hi: c down from floor(q / ceil x); lo: c up from ceil(q / floor x). Both starts lie on
    // their side of c*, so the first divisor met is the choice's own.
    const uint32_t hiStart = hasHi ? q / hiMin : 0;
    const uint32_t loStart = hasLo ? (q + loMax - 1) / loMax : q + 1;
    const uint64_t hiSpan = hasHi && hiStart >= cLo ? hiStart - cLo + 1 : 0;
    const uint64_t loSpan = hasLo && loStart <= cHi ? cHi - loStart + 1 : 0;
    if (hiSpan + loSpan > 64 && hiSpan + loSpan > 2ull * ISqrt(q)) {
      exact = true;  // a wide window: the divisor pairs are cheaper
    } else {
      hiIn = loIn = false;
      for (uint64_t i = 0; i < hiSpan; ++i) {
        const uint32_t c = hiStart - static_cast<uint32_t>(i);
        if (q % c == 0) {
          hi = q / c;
          hiIn = true;
          SpendWork(budget, i + 1);
          break;
        }
      }
      if (!hiIn) SpendWork(budget, hiSpan);
      for (uint64_t i = 0; i < loSpan; ++i) {
        const uint32_t c = loStart + static_cast<uint32_t>(i);
        if (q % c == 0) {
          lo = q / c;
          loIn = true;
          SpendWork(budget, i + 1);
          break;
        }
      }
      if (!loIn) SpendWork(budget, loSpan);
      if (!hiIn && !loIn) return CwResult::Skipped;
    }
  }
  if (exact) DivisorPairs(q, hasLo ? loMax : 0, hiMin, lo, hi, budget);

  if (!loIn || lo == 0) {
    cwCycleLen = 4 * hi;
  } else if (!hiIn || hi == 0) {
    cwCycleLen = 4 * lo;
  } else {
    const double eLo = std::fabs(sclk / static_cast<double>(4 * lo) / cwFreq - 1);
    const double eHi = std::fabs(sclk / static_cast<double>(4 * hi) / cwFreq - 1);
    cwCycleLen = eHi <= eLo ? 4 * hi : 4 * lo;
  }
  factor = (sclk / cwCycleLen) / cwFreq;
  const double cw = factor * cwFreq;
  return cw < cc.minCwFreq || cw > cc.maxCwFreq ? CwResult::False : CwResult::True;
}

}  // namespace DigIQ

bool CDigIQMod::CalcCwFreqFactor(double sclk, double cwFreq, uint32_t segLen, const IMCConsts* cc,
                                 uint32_t& cwCycleLen, double& factor, WorkBudget* budget) {
  LibAssert(cc != nullptr, "__null != cc");
  return DigIQ::CwCycleChoice(sclk, cwFreq, segLen, DigIQ::CwLimits(*cc), cwCycleLen, factor, nullptr, budget) ==
         DigIQ::CwResult::True;
}

bool CDigIQMod::SymbolLenRange(double symbolRate, uint32_t maxVals, const IMCConsts* pcc, uint32_t& minLen,
                               uint32_t& maxLen) {
  const IMCConsts& cc = *pcc;
  const uint32_t ppa = cc.PtsPerAddr();
  if (ppa == 0 || maxVals == 0) return false;
  minLen = FreqHopNumeric::ToU32(std::ceil(cc.MinSclk() / symbolRate));
  maxLen = std::min(FreqHopNumeric::ToU32(std::floor(cc.MaxSclk() / symbolRate)), cc.MaxSegLen());
  if (minLen > cc.MinSegLen()) minLen = static_cast<uint32_t>((static_cast<uint64_t>(minLen) + ppa - 1) / ppa * ppa);
  if (minLen == 0) minLen = 1;
  if (maxLen > static_cast<double>(cc.MaxMemCapacity()) / maxVals) {
    maxLen = FreqHopNumeric::ToU32(std::floor(static_cast<double>(cc.MaxMemCapacity()) / maxVals));
  }
  if (maxLen > cc.MinSegLen()) maxLen = maxLen / ppa * ppa;
  return !(minLen > maxLen || maxLen == 0);
}

bool CDigIQMod::ValidateResults() const {
  return DigIQ::RunReported("ValidateResults", [&] {
    LibAssert(pConsts_ != nullptr, "__null != pConsts_");
    const IMCConsts& cc = *pConsts_;
    LibAssert(cc.MinSclk() <= sclk_ && sclk_ <= cc.MaxSclk(), "cc.MinSclk() <= sclk_ && sclk_ <= cc.MaxSclk()");
    LibAssert(0 < symbolLen_ && symbolLen_ <= cc.MaxSegLen(), "0 < symbolLen_ && symbolLen_ <= cc.MaxSegLen()");
    LibAssert(0 < cwCycleLen_, "0 < cwCycleLen_");
    if (cwCycleLen_ > 1) {
      LibAssert(cc.MinCwCycleLen() <= cwCycleLen_ && cwCycleLen_ <= cc.MaxCwCycleLen(),
                "cc.MinCwCycleLen() <= cwCycleLen_ && cwCycleLen_ <= cc.MaxCwCycleLen()");
      const double cwFreq = sclk_ / cwCycleLen_;
      LibAssert(cc.MinCwFreq() <= cwFreq && cwFreq <= cc.MaxCwFreq(),
                "cc.MinCwFreq() <= cwFreq && cwFreq <= cc.MaxCwFreq()");
    }
    for (const IQAxis axis : {I, Q}) {
      LibAssert(srcSymbols_[axis] != nullptr && srcSegments_[axis] != nullptr && seqSteps_[axis] != nullptr,
                "__null != srcSymbols_[axis] && __null != srcSegments_[axis] && __null != seqSteps_[axis]");
      // The memory sum in 64 bits: 1,000 segments of up to MaxSegLen pass 2^32.
      const uint64_t memUsed = static_cast<uint64_t>(srcSymbols_[axis]->size()) * symbolLen_ +
                               static_cast<uint64_t>(cc.IdlePtsPerSeg()) * srcSegments_[axis]->size();
      LibAssert(memUsed <= cc.MaxMemCapacity(), "GetTotMemUsed((axis_t)axis) <= cc.MaxMemCapacity()");
      const uint32_t ppa = cc.PtsPerAddr();
      LibAssert(ppa != 0 && GetSumSegsLen(axis) % ppa == 0, "GetSumSegsLen((axis_t)axis) % cc.PtsPerAddr() == 0");
      LibAssert(GetNumSegs(axis) <= cc.MaxNumSegs(), "GetNumSegs((axis_t)axis) <= cc.MaxNumSegs()");
      LibAssert(GetNumSeqLines(axis) <= cc.MaxSeqLines(), "GetNumSeqLines((axis_t)axis) <= cc.MaxSeqLines()");
      if (IsSequencerUsed(axis)) {
        LibAssert(GetNumSeqLines(axis) >= cc.MinSeqSteps(), "GetNumSeqLines((axis_t)axis) >= cc.MinSeqSteps()");
      }
    }
    return true;
  });
}

}  // namespace KavorElectronics::WavGen::ModCore
