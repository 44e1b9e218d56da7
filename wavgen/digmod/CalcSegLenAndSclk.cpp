// The two-frequency segment search and its three strategies.
//
// Counts and products of counts are unsigned 32-bit, as the design has them; a product
// that wraps gives a candidate that fails its own clock tests. The bounds of the walks are
// compared in 64 bits, so a wrapped product never widens a walk. Conversions from double
// saturate (FreqHopNumeric), so none is undefined.
#include "wavgen/digmod/CalcSegLenAndSclk.h"

#include <cmath>
#include <exception>
#include <stdexcept>

#include "wavgen/core/FreqHopNumeric.h"
#include "wavgen/core/GcdEvaluator.h"
#include "wavgen/core/LibAssert.h"
#include "wavgen/core/RatioApprox.h"
#include "wavgen/core/RetCode.h"

namespace KavorElectronics::WavGen::ModCore::WaveBuilder {

namespace {

using FreqHopNumeric::ToU32;

// A result of one strategy.
struct Found {
  // Zero-initialized for each loop pass, so a failing strategy's partial writes are dropped along
  // with the record.
  double sclk = 0.0;
  uint32_t segLen = 0;
  uint32_t cyclesF2 = 0;
  uint32_t cyclesF1 = 0;
};

// Rounds a / b up, e.g. CeilDiv(10, 4) = 3; b must not be 0.
uint64_t CeilDiv(uint64_t a, uint64_t b) { return (a + b - 1) / b; }

// Strategy 3 divides by PtsPerAddr, so a zero value is rejected before any arithmetic; each
// strategy calls this inside its own try block.
void CheckConsts(const IMCConsts* cc) {
  LibAssert(cc != nullptr, "__null != pConsts");
  LibAssert(cc->PtsPerAddr() != 0, "0 != pConsts->PtsPerAddr()");
}

}  // namespace

uint32_t CalcSegLenAndSclk(double f1, double f2, double tol1, double tol2, double& sclk, uint32_t& segLen,
                           uint32_t& cyclesF2, uint32_t& cyclesF1, double& ratio1, double& ratio2,
                           const IMCConsts* consts, ::ILogger* logger, uint32_t* usedStrategy) {
  // Stays RES_OK unless the inputs are rejected, so the final return can tell the settings
  // conflict from any other exception.
  uint32_t result = RetCode::RES_OK;
  // Cleared first so a caller never sees a stale strategy number after a failure.
  if (usedStrategy != nullptr) *usedStrategy = 0;
  try {
    LibAssert(consts != nullptr, "__null != pConsts");
    const IMCConsts& cc = *consts;
    // Written so that a frequency that is not a number fails.
    const bool valid = std::isfinite(f1) && std::isfinite(f2) && f2 > 0.0 && f1 >= f2 && f1 >= cc.MinCwFreq() &&
                       f1 <= cc.MaxCwFreq() && (f1 / f2) * cc.MinCwCycleLen() <= cc.MaxSegLen();
    // The last test leaves room for one f2 cycle, which spans f1 / f2 f1 cycles of at least
    // MinCwCycleLen samples each; e.g. f1 / f2 = 3 with a minimum of 4 samples needs a MaxSegLen
    // of at least 12.
    if (!valid) {
      // The code is set before throwing, so the catch prints the message and the last return
      // yields ERR_CONFLICT.
      result = RetCode::ERR_CONFLICT;
      throw std::runtime_error("Settings conflict!");
    }

    using Strategy = uint32_t (*)(double, double, double&, uint32_t&, uint32_t&, uint32_t&, const IMCConsts*,
                                  ::ILogger*);
    // Strategy 3 takes an extra defaulted steps pointer, so its address has a different type; the
    // captureless lambda drops that argument and converts to the common pointer type.
    const Strategy strategies[] = {
        &DoCalcSegLenAndSclk1, &DoCalcSegLenAndSclk2,
        [](double a, double b, double& s, uint32_t& l, uint32_t& c2, uint32_t& c1, const IMCConsts* k,
           ::ILogger* g) { return DoCalcSegLenAndSclk3(a, b, s, l, c2, c1, k, g); }};
    // stored marks that the outputs hold some strategy's result; storedExcess is that result's
    // excess, which later results are compared against.
    bool stored = false;
    double storedExcess = 0.0;
    for (uint32_t i = 0; i < 3; ++i) {
      Found r;
      // A failing strategy is skipped, and its code is not reported.
      if (!RetCode::IsOk(strategies[i](f1, f2, r.sclk, r.segLen, r.cyclesF2, r.cyclesF1, consts, logger))) {
        continue;
      }
      // q1 is achieved f1 over requested f1; e.g. sclk 1000 Hz with A 100 and C 10 gives 10-sample
      // cycles and 100 Hz achieved, so q1 = 1 for f1 = 100 Hz.
      const double q1 = r.sclk / (static_cast<double>(r.segLen) / r.cyclesF1) / f1;
      const double q2 = r.sclk / (static_cast<double>(r.segLen) / r.cyclesF2) / f2;
      // Errors are in percent, the same unit as tol1 and tol2.
      const double err1 = std::fabs(q1 - 1.0) * 100.0;
      const double err2 = std::fabs(q2 - 1.0) * 100.0;
      const bool within = err1 <= tol1 && err2 <= tol2;
      // The excess is how far the worse frequency lies beyond its tolerance, 0 when both are
      // within; e.g. errors 0.3 and 0.05 against tolerances 0.1 and 0.1 give 0.2.
      const double ex1 = err1 - tol1 > 0.0 ? err1 - tol1 : 0.0;
      const double ex2 = err2 - tol2 > 0.0 ? err2 - tol2 : 0.0;
      const double excess = ex1 > ex2 ? ex1 : ex2;
      // The first result is always stored; later ones replace it only when within both tolerances
      // or strictly closer, so on equal excess the earlier strategy's result stays.
      if (stored && !within && !(excess < storedExcess)) continue;
      stored = true;
      storedExcess = excess;
      sclk = r.sclk;
      segLen = r.segLen;
      cyclesF2 = r.cyclesF2;
      cyclesF1 = r.cyclesF1;
      ratio1 = q1;
      ratio2 = q2;
      if (usedStrategy != nullptr) *usedStrategy = i + 1;
      // A result within both tolerances ends the search, and later strategies are not tried.
      if (within) return RetCode::RES_OK;
    }
    // When no strategy succeeded, the outputs are left untouched.
    return stored ? RetCode::RES_INACCURTE : RetCode::ERR_FAIL;
  } catch (const std::exception& e) {
    ::dprintf(STDERR_FILENO, "ERR: in WaveBuilder::%s(): %s.\n", "CalcSegLenAndSclk", e.what());
  } catch (...) {
    ::dprintf(STDERR_FILENO, "ERR: Exception in WaveBuilder::%s().\n", "CalcSegLenAndSclk");
  }
  // A still-OK code means the exception was not the settings conflict (e.g. a failed consts
  // assertion), so it is reported as ERR_FAIL.
  return result == RetCode::RES_OK ? RetCode::ERR_FAIL : result;
}

uint32_t DoCalcSegLenAndSclk1(double f1, double f2, double& sclk, uint32_t& segLen, uint32_t& cyclesF2,
                              uint32_t& cyclesF1, const IMCConsts* consts, ::ILogger* /*logger*/) {
  constexpr uint32_t kFailed = RetCode::ERR_FAIL;
  try {
    CheckConsts(consts);
    const IMCConsts& cc = *consts;
    // The frequencies are to be written as q x g and p x g; a g that is zero, negative or not a
    // number has no such pair.
    const double g = GcdEvaluator<double>()(f1, f2);
    if (!(g > 0.0)) return kFailed;
    const double qf = f1 / g;
    const double pf = f2 / g;
    // Range-checked before the casts, since converting a double outside uint32_t's range is
    // undefined; both values are at least 1 from here on.
    if (!(qf >= 1.0 && qf <= 4294967295.0 && pf >= 1.0 && pf <= 4294967295.0)) return kFailed;
    const uint32_t q = static_cast<uint32_t>(qf);
    const uint32_t p = static_cast<uint32_t>(pf);
    // The casts truncate, so p and q must reproduce f2 and f1 within 0.01 percent; e.g. f1 3000,
    // f2 2000 and g 1000 give q 3 and p 2 exactly.
    if (!(std::fabs(p * g - f2) <= 0.0001 * f2 && std::fabs(q * g - f1) <= 0.0001 * f1)) return kFailed;

    // Clock multiplier m: clock p q m g, p m samples per f1 cycle, q m per f2 cycle.
    const uint32_t pq = p * q;
    // pq x g is the clock for m = 1, so the clock bounds on m are MinSclk and MaxSclk divided by
    // it.
    const double pqg = pq * g;
    const uint64_t minCycle = cc.MinCwCycleLen();
    const uint64_t maxCycle = cc.MaxCwCycleLen();
    const uint64_t maxSeg = cc.MaxSegLen();
    // With p 2, q 3, g 1000 and a MinSclk of 1e6: pqg is 6000 and mMin is ceil(166.7) = 167; it is
    // then raised so that an f1 cycle of p x m samples reaches MinCwCycleLen.
    uint64_t mMin = ToU32(std::ceil(cc.MinSclk() / pqg));
    if (p * mMin < minCycle) mMin = CeilDiv(minCycle, p);
    // mMax is lowered by three limits: the clock, the f1 cycle length p x m, and one f2 cycle of q
    // x m samples within MaxSegLen; these products are 64-bit because mMin and mMax are.
    uint64_t mMax = ToU32(std::floor(cc.MaxSclk() / pqg));
    if (p * mMax > maxCycle) mMax = maxCycle / p;
    if (q * mMax > maxSeg) mMax = maxSeg / q;
    if (mMax < mMin) return kFailed;

    const uint32_t ppa = cc.PtsPerAddr();
    const double minSeg = cc.MinSegLen();
    // The first pass visits only f1 cycle lengths p m that are multiples of 4.
    const uint32_t startStep = (p & 1u) != 0 ? 4 : (p % 4 == 0 ? 1 : 2);
    // Each pass halves d down to 1 and skips the m of earlier passes, so each m in range is tried
    // once; with p = 3 it visits m divisible by 4, then m = 2 mod 4, then odd m.
    for (uint32_t d = startStep; d >= 1; d /= 2) {
      // kLo is at least 1, so m is never 0 and the descending unsigned k stops at kLo - 1 without
      // wrapping.
      const uint64_t kLo = std::max<uint64_t>(CeilDiv(mMin, d), 1);
      for (uint64_t k = mMax / d; k >= kLo; --k) {
        const uint32_t m = static_cast<uint32_t>(k * d);
        if (d < startStep && m % (2 * d) == 0) continue;  // visited in an earlier pass
        const uint32_t cp = p * m;
        const uint32_t cq = q * m;
        const uint32_t gq = cc.GcdWithPPA(cq);
        if (gq == 0 || cp == 0) continue;
        const uint32_t r = ppa / gq;  // f2 cycles that make the segment whole addresses
        const uint32_t rcq = r * cq;
        if (rcq == 0) continue;
        // bMin and bMax are f2 cycle counts, multiples of r, whose segments of cq samples per
        // cycle lie within MinSegLen and MaxSegLen; the shortest segment is taken.
        const uint32_t bMin = ToU32(std::ceil(minSeg / rcq)) * r;
        const uint32_t bMax = ToU32(std::floor(static_cast<double>(maxSeg) / rcq)) * r;
        if (bMin > bMax) continue;
        const uint32_t B = bMin;
        const uint32_t A = cq * B;
        // C truncates, and the test cp x C == A below keeps only segments that hold whole f1
        // cycles.
        const uint32_t C = A / cp;
        // Recomputed from p, q and m and checked against both frequencies to within 0.1 sample;
        // e.g. p 2, q 3, m 200 and g 1000 give a clock of 1.2e6, with cp 400 = 1.2e6 / 3000 and cq
        // 600 = 1.2e6 / 2000.
        const double clock = static_cast<double>(p * q * m) * g;
        if (cc.ValidSegLen(A) && cc.MinSclk() <= clock && clock <= cc.MaxSclk() && cp >= minCycle &&
            cp * C == A && std::fabs(clock / f1 - cp) < 0.1 && std::fabs(clock / f2 - cq) < 0.1) {
          sclk = clock;
          segLen = A;
          cyclesF2 = B;
          cyclesF1 = C;
          return RetCode::RES_OK;
        }
      }
    }
    return kFailed;
  } catch (const std::exception& e) {
    ::dprintf(STDERR_FILENO, "ERR: WaveBuilder::%s() (line=%d): %s.\n", "DoCalcSegLenAndSclk1", __LINE__, e.what());
  } catch (...) {
    ::dprintf(STDERR_FILENO, "ERR: WaveBuilder::%s() (line=%d): exception.\n", "DoCalcSegLenAndSclk1", __LINE__);
  }
  // An exception gives the same code as an empty search.
  return kFailed;
}

uint32_t DoCalcSegLenAndSclk2(double f1, double f2, double& sclk, uint32_t& segLen, uint32_t& cyclesF2,
                              uint32_t& cyclesF1, const IMCConsts* consts, ::ILogger* /*logger*/) {
  uint32_t result = RetCode::RES_OK;
  try {
    CheckConsts(consts);
    const IMCConsts& cc = *consts;
    // f1 / f2 = N + num / den: C0 = den N + num f1 cycles against den f2 cycles.
    const double ratio = f1 / f2;
    // E.g. f1 / f2 = 2.5 gives N 2 and phi 0.5; if phi is taken as 1 / 2, C0 = 2 x 2 + 1 = 5 f1
    // cycles in 2 f2 cycles.
    const double whole = std::floor(ratio);
    const uint32_t N = ToU32(whole);
    const double phi = ratio - whole;
    uint32_t num = 0;
    uint32_t den = 1;
    // A fractional part at or below 1e-10 counts as a whole ratio, leaving num 0, den 1 and C0 =
    // N.
    if (phi > 1e-10) {
      // den f2 cycles hold about den x N f1 cycles of at least MinCwCycleLen samples each, so
      // maxDen bounds den by what MaxSegLen can hold.
      const uint32_t maxDen = ToU32(std::ceil(static_cast<double>(cc.MaxSegLen()) / (cc.MinCwCycleLen() * N)));
      const Ratio<uint32_t> frac = RatioApprox<uint32_t>(phi, maxDen);
      num = frac.Num();
      den = frac.Den();
    }
    const uint32_t C0 = den * N + num;
    const uint8_t ppa = cc.PtsPerAddr();
    const uint32_t gC0 = cc.GcdWithPPA(C0);
    LibAssert(gC0 != 0, "0 != pConsts->GcdWithPPA(C0)");
    uint32_t rep = ppa / gC0;

    // Bounds of the f1 cycle length x in samples.
    const double minSclk1 = cc.MinSclk() / f1;
    const double maxSclk1 = cc.MaxSclk() / f1;
    const double minSclk2 = cc.MinSclk() / f2;
    const double maxSclk2 = cc.MaxSclk() / f2;
    double xMin = static_cast<double>(cc.MinSegLen()) / C0;
    if (xMin < cc.MinCwCycleLen()) xMin = cc.MinCwCycleLen();
    if (xMin < minSclk1) xMin = minSclk1;
    if (C0 * xMin / N < minSclk2) xMin = minSclk2 * N / C0;
    double xMax = static_cast<double>(cc.MaxSegLen()) / C0;
    if (xMax > cc.MaxCwCycleLen()) xMax = cc.MaxCwCycleLen();
    if (xMax > maxSclk1) xMax = maxSclk1;
    if (C0 * xMax / N > maxSclk2) xMax = maxSclk2 * N / C0;

    // The f1 cycle length is k x rep samples (k counts units of rep).
    uint32_t kMin = ToU32(std::ceil(xMin / rep));
    uint32_t kMax = ToU32(std::floor(xMax / rep));
    // An empty k range returns here rather than through the catch, so the code is ERR_OUTOFMEMORY,
    // not ERR_FAIL.
    if (kMax < kMin) return RetCode::ERR_OUTOFMEMORY;
    // rep is scaled by 4, else by 2, when the scaled k range stays non-empty; e.g. rep 1 with k
    // from 10 to 30 becomes rep 4 with k from 3 to 7, making cycle lengths multiples of 4.
    if (rep % 4 != 0) {
      for (const uint32_t f : {4u, 2u}) {
        if (CeilDiv(kMin, f) <= kMax / f) {
          rep *= f;
          kMin = static_cast<uint32_t>(CeilDiv(kMin, f));
          kMax /= f;
          break;
        }
      }
    }
    // s1 and s2 are the shortest and longest segments; they move inward to multiples of den only
    // if such a multiple lies between them.
    uint32_t s1 = kMin * C0 * rep;
    uint32_t s2 = kMax * C0 * rep;
    if (CeilDiv(s1, den) <= s2 / den) {
      s1 = static_cast<uint32_t>(CeilDiv(s1, den) * den);
      s2 = s2 / den * den;
    }
    LibAssert(s1 <= s2 && cc.ValidSegLen(s1) && cc.ValidSegLen(s2),
              "seg_len_1 <= seg_len_2 && pConsts->ValidSegLen(seg_len_1) && pConsts->ValidSegLen(seg_len_2)");
    // The shorter segment is preferred when it is a multiple of den; otherwise the longer one is
    // taken.
    const uint32_t A = s1 % den == 0 ? s1 : s2;
    // sclk makes each f1 cycle exactly A / C0 samples long, so f1 is reproduced exactly.
    sclk = f1 * (static_cast<double>(A) / C0);
    segLen = A;
    cyclesF2 = den;
    cyclesF1 = C0;
    return RetCode::RES_OK;
  } catch (const std::exception& e) {
    // result is never changed inside the try block, so any exception returns ERR_FAIL.
    if (RetCode::IsOk(result)) result = RetCode::ERR_FAIL;
    ::dprintf(STDERR_FILENO, "ERR: WaveBuilder::%s() (line=%d): %s (%s).\n", "DoCalcSegLenAndSclk2", __LINE__,
              RetCode::ToString(result), e.what());
  } catch (...) {
    if (RetCode::IsOk(result)) result = RetCode::ERR_FAIL;
    ::dprintf(STDERR_FILENO, "ERR: WaveBuilder::%s() (line=%d): %s (exception).\n", "DoCalcSegLenAndSclk2",
              __LINE__, RetCode::ToString(result));
  }
  return result;
}

uint32_t DoCalcSegLenAndSclk3(double f1, double f2, double& sclk, uint32_t& segLen, uint32_t& cyclesF2,
                              uint32_t& cyclesF1, const IMCConsts* consts, ::ILogger* /*logger*/,
                              uint64_t* steps) {
  uint32_t result = RetCode::RES_OK;
  uint64_t tried = 0;
  try {
    CheckConsts(consts);
    const IMCConsts& cc = *consts;
    const double minCycle = cc.MinCwCycleLen();
    const double maxCycle = cc.MaxCwCycleLen();
    const double minSeg = cc.MinSegLen();
    const double maxSeg = cc.MaxSegLen();
    // An f2 cycle has at most MaxSclk / f2 samples, so MinSegLen needs at least bMin of them, and
    // bMax likewise uses the shortest f2 cycle; e.g. MinSegLen 384, MaxSclk 1e9 and f2 1e6 allow
    // cycles of up to 1000 samples, so bMin = 1.
    const uint64_t bMin = ToU32(std::ceil(minSeg / (cc.MaxSclk() / f2)));
    const uint64_t bMax = ToU32(std::floor(maxSeg / (cc.MinSclk() / f2)));
    // The clock range set by the f1 cycle-length bounds (clock = cycle x f1) and by the clock
    // bounds.
    const double sHi = std::fmin(maxCycle * f1, cc.MaxSclk());
    const double sLo = std::fmax(minCycle * f1, cc.MinSclk());
    const uint8_t ppa = cc.PtsPerAddr();
    bool found = false;
    for (uint64_t b = bMin; b <= bMax && !found; ++b) {
      ++tried;
      const double bd = static_cast<double>(b);
      // For this b, the clock is further limited so that b f2 cycles, a = b x clock / f2 samples,
      // fit within the segment bounds.
      const double hi = std::fmin(maxSeg * f2 / bd, sHi);
      const double lo = std::fmax(minSeg * f2 / bd, sLo);
      if (!(lo <= hi)) continue;
      // Both ends are rounded inward to multiples of PtsPerAddr; signed 64-bit keeps a -= ppa from
      // wrapping, and a > 0 keeps a zero-length segment out.
      const int64_t aHi = static_cast<int64_t>(ToU32(std::floor(bd * hi / f2 / ppa))) * ppa;
      const int64_t aLo = static_cast<int64_t>(ToU32(std::ceil(bd * lo / f2 / ppa))) * ppa;
      if (!(aLo <= aHi)) continue;
      for (int64_t a = aHi; a >= aLo && a > 0 && !found; a -= ppa) {
        ++tried;
        const double ad = static_cast<double>(a);
        // The clock makes b f2 cycles fill exactly a samples, so f2 is exact; f1 gets the nearest
        // whole cycle count, and its error is left to the caller's tolerance test.
        const double clock = ad * f2 / bd;
        // E.g. a 1000, b 1, f2 1e6 and f1 3.3e6 give a clock of 1e9 and 303.03 samples per f1
        // cycle, so C = round(3.3) = 3 with 333.3-sample cycles.
        uint32_t C = ToU32(std::floor(ad / (clock / f1) + 0.5));
        if (ad / C < minCycle) C = ToU32(std::floor(ad / (ad / C)));
        const double cycle = ad / C;
        // The first segment whose f1 cycle length is in bounds, the longest for the smallest such
        // b, is taken, and found ends both loops.
        if (minCycle <= cycle && cycle <= maxCycle) {
          found = true;
          sclk = clock;
          segLen = static_cast<uint32_t>(a);
          cyclesF2 = static_cast<uint32_t>(b);
          cyclesF1 = C;
        }
      }
    }
    // Nothing found gives ERR_OUTOFMEMORY, as in strategy 2.
    result = found ? RetCode::RES_OK : RetCode::ERR_OUTOFMEMORY;
  } catch (const std::exception& e) {
    if (RetCode::IsOk(result)) result = RetCode::ERR_FAIL;
    ::dprintf(STDERR_FILENO, "ERR: WaveBuilder::%s() (line=%d): %s (%s).\n", "DoCalcSegLenAndSclk3", __LINE__,
              RetCode::ToString(result), e.what());
  } catch (...) {
    if (RetCode::IsOk(result)) result = RetCode::ERR_FAIL;
    ::dprintf(STDERR_FILENO, "ERR: WaveBuilder::%s() (line=%d): %s (exception).\n", "DoCalcSegLenAndSclk3",
              __LINE__, RetCode::ToString(result));
  }
  // tried counts every b and every a visited, and it is written even after an exception.
  if (steps != nullptr) *steps = tried;
  return result;
}

}  // namespace KavorElectronics::WavGen::ModCore::WaveBuilder
