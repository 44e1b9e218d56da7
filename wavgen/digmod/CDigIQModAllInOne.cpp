// Layout B of the I/Q engine: the whole symbol list, repeated nDups times, in one segment
// per axis that the channel plays over and over; no sequencer.
#include <array>
#include <cmath>
#include <vector>

#include "wavgen/core/GcdEvaluator.h"
#include "wavgen/core/LibAssert.h"
#include "wavgen/digmod/CDigIQMod.h"
#include "wavgen/digmod/CDigIQModInternal.h"

namespace KavorElectronics::WavGen::ModCore {

namespace {

// Distinct prime factors with their exponents (a 32-bit number has at most 9).
struct Factors {
  uint32_t prime[16];
  uint32_t exp[16];
};

// Merges the prime factors of n (trial division) into f; the trials made.
uint64_t Factor(uint32_t n, Factors& f, size_t& nf) {
  auto add = [&](uint32_t p) {
    uint32_t e = 0;
    while (n % p == 0) {
      n /= p;
      ++e;
    }
    for (size_t i = 0; i < nf; ++i) {
      if (f.prime[i] == p) {
        f.exp[i] += e;
        return;
      }
    }
    f.prime[nf] = p;
    f.exp[nf++] = e;
  };
  uint64_t trials = 0;
  for (uint32_t p = 2; static_cast<uint64_t>(p) * p <= n; p += (p == 2 ? 1 : 2)) {
    ++trials;
    if (n % p == 0) add(p);
  }
  if (n > 1) add(n);
  return trials;
}

// The largest divisor of L = k x Pg within [minLen, maxLen], 0 when there is none: the
// first d from 1 up that divides L with L / d in the range.
uint32_t LongestSymbol(uint32_t k, uint32_t Pg, uint32_t minLen, uint32_t maxLen, uint64_t& steps) {
  const uint32_t L = k * Pg;
  if (L <= maxLen) return L >= minLen ? L : 0;
  if (maxLen < minLen || maxLen == 0) return 0;
  // The candidates d run from ceil(L / maxLen) to floor(L / minLen); a short run of them
  // (or of the lengths) is tried directly.
  const uint32_t dLo = (L + maxLen - 1) / maxLen;
  const uint32_t dHi = minLen == 0 ? L : L / minLen;
  if (dHi < dLo) return 0;
  if (dHi - dLo < 32) {
    for (uint32_t d = dLo; d <= dHi; ++d) {
      ++steps;
      if (L % d == 0) return L / d;
    }
    return 0;
  }
  if (maxLen - minLen < 32) {
    for (uint32_t q = maxLen; q >= minLen && q > 0; --q) {
      ++steps;
      if (L % q == 0) return q;
    }
    return 0;
  }
  // Otherwise from the prime factors of k and of Pg: every divisor up to maxLen.
  Factors factors;
  size_t nf = 0;
  steps += Factor(k, factors, nf) + Factor(Pg, factors, nf);
  std::array<uint32_t, 4096> divisors;
  size_t count = 1;
  divisors[0] = 1;
  uint32_t best = 1;
  for (size_t f = 0; f < nf; ++f) {
    const size_t before = count;
    uint64_t pk = 1;
    for (uint32_t e = 1; e <= factors.exp[f]; ++e) {
      pk *= factors.prime[f];
      for (size_t i = 0; i < before; ++i) {
        const uint64_t d = divisors[i] * pk;
        if (d > maxLen || count == divisors.size()) continue;
        divisors[count++] = static_cast<uint32_t>(d);
        if (d > best) best = static_cast<uint32_t>(d);
      }
    }
  }
  steps += count;
  return best >= minLen ? best : 0;
}

// The longest symbol of every k in [kLo, kHi] at once: lengths q from maxLen down mark
// every k whose L = k x Pg they divide and that has no longer one yet (0: none).
std::vector<uint32_t> LongestSymbolTable(uint64_t kLo, uint64_t kHi, uint32_t Pg, uint32_t minLen, uint32_t maxLen,
                                         WorkBudget* budget) {
  std::vector<uint32_t> table(kHi - kLo + 1, 0);
  uint64_t open = table.size();
  GcdEvaluator<uint32_t> gcd;
  for (uint64_t q = maxLen; q >= minLen && q > 0 && open > 0; --q) {
    const uint64_t step = q / gcd(static_cast<uint32_t>(q), Pg);  // q divides k Pg
    uint64_t k = (kLo + step - 1) / step * step;
    SpendWork(budget, 1 + (k <= kHi ? (kHi - k) / step + 1 : 0));
    for (; k <= kHi; k += step) {
      uint32_t& slot = table[k - kLo];
      if (slot == 0) {
        slot = static_cast<uint32_t>(q);
        --open;
      }
    }
  }
  return table;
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
  const DigIQ::CwLimits limits(cc);
  // The longest symbols of the remaining k are worked out together once the walk is long,
  // when that is cheaper than one k at a time has been so far.
  constexpr uint64_t kWalkAlone = 4096;
  std::vector<uint32_t> longest;
  uint64_t visited = 0, symbolSteps = 0;
  // Largest segment first; only a strictly smaller carrier error replaces a candidate.
  for (uint64_t k = kmax; k >= kmin; --k) {
    SpendWork(budget, 1);
    const auto L = static_cast<uint32_t>(k * Pg);
    // The fewest copies: the longest symbol length within the range that divides L.
    uint32_t q = 0;
    if (!longest.empty()) {
      q = longest[k - kmin];
    } else {
      uint64_t steps = 0;
      q = LongestSymbol(static_cast<uint32_t>(k), Pg, minSymbolLen, maxSymbolLen, steps);
      SpendWork(budget, steps);
      symbolSteps += steps;
      if (++visited == kWalkAlone && k > kmin) {
        const uint64_t rest = k - kmin;
        const uint64_t tableCost = (maxSymbolLen - minSymbolLen + 1) + 4 * rest * Pg;
        if (symbolSteps / kWalkAlone * rest > 2 * tableCost) {
          longest = LongestSymbolTable(kmin, k - 1, Pg, minSymbolLen, maxSymbolLen, budget);
        }
      }
    }
    if (q == 0) continue;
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
    if (DigIQ::CwCycleChoice(s, cwFreq, seg, limits, cycle, ratio, found ? &best : nullptr, budget) !=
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
      // The list nDups times over (ids[i mod n] for i = 0 .. n nDups - 1).
      symbols.reserve(total);
      for (uint32_t r = 0; r < nDups; ++r) symbols.insert(symbols.end(), ids, ids + n);
      srcSegments_[axis]->emplace_back(0, total);
      seqSteps_[axis]->emplace_back(0, 1);
    }
    LibAssert(ValidateResults(), "true == ValidateResults()");
    return true;
  });
}

}  // namespace KavorElectronics::WavGen::ModCore
