/*
 * CalcCwFreqFactor fits a carrier to one segment by choosing a quarter-cycle length that divides a
 * quarter of the segment, so the cycle always divides the segment. Both layout searches call it on
 * each candidate length and keep the one whose achieved carrier is relatively closest to the
 * request. TrySymbolPerSeg scans segment lengths for one segment per symbol value. TryAllInOneSeg
 * scans one segment holding the whole list, with each symbol split into equal copies. Both stop
 * early once the absolute carrier error is within FreqResolution, and the carrier fit adds its own
 * divisor trials to the same *steps.
 */
#pragma once
// The I/Q engine's carrier-cycle choice and layout searches written step for step as
// their rules read, one value at a time: the oracle that the engine's fast searches must
// agree with. Slow (a search over a large memory takes minutes): use the small-memory
// fixtures. Each counts its elementary steps (lengths, values of k, divisor trials) in
// *steps when given.
#include <cmath>
#include <cstdint>

#include "wavgen/core/LibAssert.h"
#include "wavgen/modulation/IMCConsts.h"

namespace KavorElectronics::WavGen::testing::literal {

inline bool CalcCwFreqFactor(double sclk, double cwFreq, uint32_t segLen, const ModCore::IMCConsts* cc,
                             uint32_t& cwCycleLen, double& factor, uint64_t* steps = nullptr) {
  // n starts at 1, so a call that checks nothing still counts one step; each divisor trial past
  // the first value of lo or hi adds one more.
  uint64_t n = 1;
  // Every return goes through done, so *steps grows by n whatever the outcome.
  auto done = [&](bool r) {
    if (steps != nullptr) *steps += n;
    return r;
  };
  if (segLen < cc->MinSegLen() || segLen > cc->MaxSegLen() || segLen % cc->PtsPerAddr() != 0) return done(false);
  if (sclk < cc->MinSclk() || sclk > cc->MaxSclk()) return done(false);
  // These are the carrier-off results; they also stay in place when no divisor fits and the call
  // fails.
  cwCycleLen = 1;
  factor = 1.0;
  if (cwFreq <= 0) return done(true);
  LibAssert(segLen % 4 == 0, "segLen % 4 == 0");
  const uint32_t q = segLen / 4;
  // x is the ideal quarter cycle in samples. lo walks down to the largest divisor of q not above
  // x, and hi walks up to the smallest divisor not below it. For example, sclk 1e9, cwFreq 3e7 and
  // segLen 1024 give q 256 and x 8.33; lo stays 8, and hi climbs from 9 to 16, taking 7 extra
  // steps.
  const double x = sclk / (4 * cwFreq);
  uint32_t lo = static_cast<uint32_t>(std::floor(x));
  uint32_t hi = static_cast<uint32_t>(std::ceil(x));
  while (lo != 0 && q % lo != 0) {
    --lo;
    ++n;
  }
  while (hi <= q && q % hi != 0) {
    ++hi;
    ++n;
  }
  // lo reaches 0 only when no divisor lies at or below x, and hi passes q only when none lies at
  // or above it; both together mean no fit.
  if (lo == 0 && hi > q) return done(false);
  if (lo == 0) {
    cwCycleLen = 4 * hi;
  } else if (hi > q) {
    cwCycleLen = 4 * lo;
  } else {
    // These are the relative errors of the two achievable frequencies, and a tie goes to hi. In
    // the example, eLo = |31.25e6/3e7 - 1| ≈ 0.042 and eHi ≈ 0.479, so the cycle is 32 samples.
    const double eLo = std::fabs(sclk / (4 * lo) / cwFreq - 1);
    const double eHi = std::fabs(sclk / (4 * hi) / cwFreq - 1);
    cwCycleLen = eHi <= eLo ? 4 * hi : 4 * lo;
  }
  // factor is the achieved frequency over the requested one, 1.0417 in the example. The fit still
  // fails if the achieved carrier falls outside MinCwFreq..MaxCwFreq.
  factor = (sclk / cwCycleLen) / cwFreq;
  return done(!(factor * cwFreq < cc->MinCwFreq() || factor * cwFreq > cc->MaxCwFreq()));
}

inline bool TrySymbolPerSeg(uint32_t minSymbolLen, uint32_t maxSymbolLen, uint32_t numSegs, double symbolRate,
                            double cwFreq, const ModCore::IMCConsts* cc, double& sclk, uint32_t& symbolLen,
                            uint32_t& cwCycleLen, uint64_t* steps = nullptr) {
  const uint32_t PPA = cc->PtsPerAddr();
  // numSegs is one segment per distinct value. The search is refused when the shortest segment
  // exceeds the longest allowed symbol, or when the idle points of all segments alone fill memory.
  if (cc->MinSegLen() > maxSymbolLen || cc->IdlePtsPerSeg() * numSegs >= cc->MaxMemCapacity()) return false;
  const uint32_t lo = std::max(cc->MinSegLen(), minSymbolLen);
  uint32_t hi = std::min(cc->MaxSegLen(), maxSymbolLen);
  // share is the memory left per segment after its idle points, and hi is cut to the largest PPA
  // multiple within it. For example, capacity 10000, 3 segments, 16 idle points and PPA 32 give
  // share 3317.3 and hi 3296.
  const double share = (double)cc->MaxMemCapacity() / (double)numSegs - (double)cc->IdlePtsPerSeg();
  if ((double)hi > share) hi = (unsigned)std::floor(share / PPA) * PPA;
  if (hi < lo) return false;
  if (hi % PPA != 0 || hi > cc->MaxSegLen()) return false;
  if (lo % PPA != 0 || lo < cc->MinSegLen()) return false;
  if (hi * symbolRate > cc->MaxSclk() || lo * symbolRate < cc->MinSclk()) return false;
  symbolLen = lo;
  cwCycleLen = 1;
  sclk = lo * symbolRate;
  // A negative carrier finds nothing, and a zero carrier takes the shortest length lo with no
  // carrier; only a positive carrier runs the scan.
  bool found = (cwFreq >= 0);
  if (cwFreq > 0) {
    found = false;
    double best = 0.0;
    // The scan runs from the longest length down. An error equal to the best replaces it, so among
    // ties the shorter length wins.
    for (uint32_t len = hi; len >= lo; len -= PPA) {
      if (steps != nullptr) ++*steps;
      const double s = len * symbolRate;
      uint32_t cycle = 0;
      double ratio = 0.0;
      if (!CalcCwFreqFactor(s, cwFreq, len, cc, cycle, ratio, steps)) continue;
      const double err = std::fabs(ratio - 1.0);
      if (found && err > best) continue;
      found = true;
      cwCycleLen = cycle;
      symbolLen = len;
      sclk = s;
      best = err;
      if (best * cwFreq <= cc->FreqResolution()) return true;
    }
  }
  return found;
}

inline bool TryAllInOneSeg(uint32_t minSymbolLen, uint32_t maxSymbolLen, uint32_t listLen, double symbolRate,
                           double cwFreq, const ModCore::IMCConsts* cc, double& sclk, uint32_t& segLen,
                           uint32_t& symbolLen, uint32_t& cwCycleLen, uint32_t& nDups, uint64_t* steps = nullptr) {
  const uint32_t PPA = cc->PtsPerAddr();
  if (cc->IdlePtsPerSeg() >= cc->MaxMemCapacity() || cwFreq < 0) return false;
  // These are the segment bounds in samples, as PPA multiples. maxTot is the most that fits beside
  // one segment's idle points; minTot is the least that holds every symbol at minSymbolLen and
  // meets MinSegLen.
  const uint32_t maxTot = (unsigned)(std::floor((double)(cc->MaxMemCapacity() - cc->IdlePtsPerSeg()) / PPA) * PPA);
  if (minSymbolLen * listLen > maxTot) return false;
  const uint32_t minTot =
      (unsigned)(std::ceil((double)std::max(cc->MinSegLen(), minSymbolLen * listLen) / PPA) * PPA);
  if (minTot > maxTot) return false;
  const uint32_t minU = minTot / PPA;
  const uint32_t maxU = maxTot / PPA;
  // Each k gives symbol length L = k*Pg and a segment of k*Cg addresses. When g divides both
  // listLen and PPA, the segment is exactly listLen*L samples. For example, PPA 32, listLen 12 and
  // g 4 give Cg 3 and Pg 8, so k 5 gives L 40 and seg 480.
  const uint32_t g = cc->GcdWithPPA(listLen);
  const uint32_t Cg = listLen / g;
  const uint32_t Pg = PPA / g;
  uint32_t kmin = (unsigned)std::ceil((double)minU / Cg);
  const uint32_t kmax = (unsigned)std::floor((double)maxU / Cg);
  // kmin is raised so that L is at least minSymbolLen.
  if ((double)kmin < (double)minSymbolLen / Pg) kmin = (unsigned)std::ceil((double)minSymbolLen / Pg);
  bool found = false;
  double best = 0.0;
  // k falls from kmax, so longer segments are tried first; the k > 0 test keeps the unsigned count
  // from wrapping when kmin is 0.
  for (uint32_t k = kmax; k >= kmin && k > 0; --k) {
    if (steps != nullptr) ++*steps;
    const uint32_t L = k * Pg;
    uint32_t d = 1;
    // d is the smallest copy count that splits L into symbols of L/d samples within the allowed
    // range. For L 40 and the range 6..12, d is 4 and q is 10.
    for (; d <= L; ++d) {
      if (steps != nullptr) ++*steps;
      if (L % d == 0 && minSymbolLen <= L / d && L / d <= maxSymbolLen) break;
    }
    if (d > L) continue;
    const uint32_t q = L / d;
    const uint32_t seg = PPA * (k * Cg);
    const double s = q * symbolRate;
    // With the carrier off, the first feasible k, which is the longest segment, is taken at once.
    if (cwFreq == 0.0) {
      sclk = s;
      segLen = seg;
      symbolLen = q;
      cwCycleLen = 1;
      nDups = d;
      return true;
    }
    uint32_t cycle = 0;
    double ratio = 0.0;
    if (!CalcCwFreqFactor(s, cwFreq, seg, cc, cycle, ratio, steps)) continue;
    const double err = std::fabs(ratio - 1.0);
    // Only a strictly smaller error replaces the best, so ties keep the longer segment.
    if (found && !(err < best)) continue;
    found = true;
    best = err;
    sclk = s;
    segLen = seg;
    symbolLen = q;
    cwCycleLen = cycle;
    nDups = d;
    if (best * cwFreq <= cc->FreqResolution()) return true;
  }
  return found;
}

}  // namespace KavorElectronics::WavGen::testing::literal
