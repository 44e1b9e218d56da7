// Layout B of the I/Q engine: the whole symbol list, repeated nDups times, in one segment
// per axis that the channel plays over and over; no sequencer.
#include <array>
#include <cmath>
#include <vector>

#include "wavgen/core/LibAssert.h"
#include "wavgen/digmod/CDigIQMod.h"
#include "wavgen/digmod/CDigIQModInternal.h"

namespace KavorElectronics::WavGen::ModCore {

namespace {

// The primes below 1,000: trial division by them factorises every number below 10^6.
const std::vector<uint32_t>& SmallPrimes() {
  static const std::vector<uint32_t> primes = [] {
    std::vector<uint32_t> p;
    for (uint32_t n = 2; n < 1000; ++n) {
      bool prime = true;
      for (uint32_t d : p) {
        if (d * d > n) break;
        if (n % d == 0) {
          prime = false;
          break;
        }
      }
      if (prime) p.push_back(n);
    }
    return p;
  }();
  return primes;
}

// The largest divisor of L not above maxLen (0 when maxLen is 0).
uint32_t LargestDivisorUpTo(uint32_t L, uint32_t maxLen, uint32_t minLen, WorkBudget* budget) {
  if (L <= maxLen) return L;
  // A short range of lengths: try them downwards.
  if (maxLen < minLen) return 0;
  if (maxLen - minLen < 64) {
    for (uint32_t q = maxLen; q >= minLen && q > 0; --q) {
      SpendWork(budget, 1);
      if (L % q == 0) return q;
    }
    return 0;
  }
  // Otherwise from the prime factors of L.
  std::array<std::pair<uint32_t, uint32_t>, 32> factors{};  // (prime, exponent)
  size_t nf = 0;
  uint32_t r = L;
  uint64_t trials = 0;
  auto take = [&](uint32_t p) {
    uint32_t e = 0;
    while (r % p == 0) {
      r /= p;
      ++e;
    }
    if (e != 0) factors[nf++] = {p, e};
  };
  for (uint32_t p : SmallPrimes()) {
    if (static_cast<uint64_t>(p) * p > r) break;
    ++trials;
    take(p);
  }
  if (r >= 1000 * 1000) {
    for (uint32_t p = 1001; static_cast<uint64_t>(p) * p <= r; p += 2) {
      ++trials;
      take(p);
    }
  }
  if (r > 1) factors[nf++] = {r, 1};
  SpendWork(budget, trials);
  // Every divisor, keeping the largest within the bound.
  uint32_t best = 1;
  std::vector<uint32_t> divisors{1};
  for (size_t f = 0; f < nf; ++f) {
    const size_t count = divisors.size();
    uint64_t pk = 1;
    for (uint32_t e = 1; e <= factors[f].second; ++e) {
      pk *= factors[f].first;
      for (size_t i = 0; i < count; ++i) {
        const uint64_t d = divisors[i] * pk;
        if (d > maxLen) continue;
        divisors.push_back(static_cast<uint32_t>(d));
        if (d > best) best = static_cast<uint32_t>(d);
      }
    }
  }
  SpendWork(budget, divisors.size());
  return best;
}

}  // namespace

bool CDigIQMod::TryAllInOneSeg(uint32_t minSymbolLen, uint32_t maxSymbolLen, uint32_t listLen, double symbolRate,
                               double cwFreq, const IMCConsts* pcc, double& sclk, uint32_t& segLen,
                               uint32_t& symbolLen, uint32_t& cwCycleLen, uint32_t& nDups, WorkBudget* budget) {
  const IMCConsts& cc = *pcc;
  const uint32_t ppa = cc.PtsPerAddr();
  if (cc.IdlePtsPerSeg() >= cc.MaxMemCapacity() || cwFreq < 0) return false;
  if (ppa == 0 || listLen == 0) return false;
  // Largest and smallest segment, whole addresses.
  const uint32_t maxTot = (cc.MaxMemCapacity() - cc.IdlePtsPerSeg()) / ppa * ppa;
  const uint32_t minSymbols = minSymbolLen * listLen;
  if (minSymbols > maxTot) return false;
  const uint64_t minTot = (static_cast<uint64_t>(std::max(cc.MinSegLen(), minSymbols)) + ppa - 1) / ppa * ppa;
  if (minTot > maxTot) return false;
  // Segment lengths k x Cg x PPA are the common multiples of PPA and listLen; each list
  // position then gets L = k x Pg samples, which its copies share.
  const uint64_t minU = minTot / ppa;
  const uint64_t maxU = maxTot / ppa;
  const uint32_t g = cc.GcdWithPPA(listLen);
  if (g == 0) return false;
  const uint32_t Cg = listLen / g;
  const uint32_t Pg = ppa / g;
  uint64_t kmin = (minU + Cg - 1) / Cg;
  const uint64_t kmax = maxU / Cg;
  if (kmin * Pg < minSymbolLen) kmin = (static_cast<uint64_t>(minSymbolLen) + Pg - 1) / Pg;
  if (kmin == 0) kmin = 1;

  bool found = false;
  double best = 0.0;
  // Largest segment first; only a strictly smaller carrier error replaces a candidate.
  for (uint64_t k = kmax; k >= kmin; --k) {
    SpendWork(budget, 1);
    const auto L = static_cast<uint32_t>(k * Pg);
    // The fewest copies: the longest symbol length within the range that divides L.
    const uint32_t q = LargestDivisorUpTo(L, maxSymbolLen, minSymbolLen, budget);
    if (q == 0 || q < minSymbolLen) continue;
    const uint32_t d = L / q;
    const uint32_t seg = ppa * static_cast<uint32_t>(k * Cg);
    const double s = q * symbolRate;
    if (cwFreq == 0.0) {
      // Without a carrier the longest segment that memory allows.
      sclk = s;
      segLen = seg;
      symbolLen = q;
      cwCycleLen = 1;
      nDups = d;
      return true;
    }
    uint32_t cycle = 0;
    double ratio = 0.0;
    if (DigIQ::CwCycleChoice(s, cwFreq, seg, pcc, cycle, ratio, found ? &best : nullptr, budget) !=
        DigIQ::CwResult::True) {
      continue;
    }
    const double err = std::fabs(ratio - 1.0);
    if (found && !(err < best)) continue;
    found = true;
    best = err;
    sclk = s;
    segLen = seg;
    symbolLen = q;
    cwCycleLen = cycle;
    nDups = d;
    if (best * cwFreq <= cc.FreqResolution()) return true;
  }
  return found;
}

bool CDigIQMod::BuildAllInOneSeg(const ModIQList& modIQList, uint32_t nDups, double sclk, uint32_t segLen,
                                 uint32_t symbolLen, uint32_t cwCycleLen) {
  return DigIQ::RunReported("BuildAllInOneSeg", [&] {
    LibAssert(pConsts_ != nullptr && srcSymbols_[I] != nullptr, "__null != pConsts_");
    const IMCConsts& cc = *pConsts_;
    ResetInfo();
    sclk_ = sclk;
    symbolLen_ = symbolLen;
    cwCycleLen_ = cwCycleLen;
    numDuplicates_ = nDups;
    const uint32_t n = modIQList.ListLength();
    // The figures must multiply up (in 64 bits: a product that wraps must not pass).
    if (static_cast<uint64_t>(n) * nDups * symbolLen != segLen || !cc.ValidSegLen(segLen) ||
        static_cast<uint64_t>(segLen) + cc.IdlePtsPerSeg() > cc.MaxMemCapacity()) {
      return false;
    }
    const uint32_t total = n * nDups;
    for (const IQAxis axis : {I, Q}) {
      const uint32_t* ids = modIQList.LevelsIds(axis);
      std::vector<uint32_t>& symbols = *srcSymbols_[axis];
      symbols.reserve(total);
      for (uint32_t i = 0; i < total; ++i) symbols.push_back(ids[i % n]);
      srcSegments_[axis]->emplace_back(0, total);
      seqSteps_[axis]->emplace_back(0, 1);
    }
    LibAssert(ValidateResults(), "true == ValidateResults()");
    return true;
  });
}

}  // namespace KavorElectronics::WavGen::ModCore
