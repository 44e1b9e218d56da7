// The sample-clock strategies of the frequency hop engine: from a candidate clock to the
// number of duplicates and the time factor, and the four searches for clocks to build at.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

#include "wavgen/core/CFreqHop.h"
#include "wavgen/core/FreqHopNumeric.h"
#include "wavgen/core/GcdEvaluator.h"
#include "wavgen/core/LibAssert.h"
#include "wavgen/core/Limits.h"
#include "wavgen/core/RetCode.h"

namespace KavorElectronics::WavGen::ModCore {

namespace {

// Logs a failure of a strategy and makes the code a failure.
void LogStrategyError(const char* name, int line, uint32_t& res, const char* what) {
  // A success code is first turned into ERR_FAIL, so both the log and the returned code show a
  // failure.
  if (RetCode::IsOk(res)) res = RetCode::ERR_FAIL;
  if (what != nullptr) {
    dprintf(2, "ERR: CFreqHop::%s() (line=%d): %s (%s).\n", name, line, RetCode::ToString(res), what);
  } else {
    dprintf(2, "ERR: CFreqHop::%s() (line=%d): %s (exception).\n", name, line, RetCode::ToString(res));
  }
}

// Only logs; the calling check then returns false.
void LogCheckError(const char* name, int line, const char* what) {
  if (what != nullptr) {
    dprintf(2, "ERR: CFreqHop::%s() (line=%d): %s.\n", name, line, what);
  } else {
    dprintf(2, "ERR: CFreqHop::%s() (line=%d): exception.\n", name, line);
  }
}

}  // namespace

// Finds the smallest cycle count n for one section such that a segment of n cycles, at some clock
// in [sclkLo, sclkHi], runs between MinSegLen and MaxSegLen samples, is a multiple of
// IdlePtsPerSeg long, and fits at least twice into C. The clocks k·q·f/n make that segment k·q
// samples long. Example: f 10, MinSegLen 100, MaxSegLen 1000, q 10, clocks 50 to 200 and C 100 let
// n run from 5 to 50; n 5 allows only clock 200 (k 10), a segment of 100 samples.
bool CFreqHop::CalcOptimalSclkForMaxRepeats(const TimeFreqPair& section, double sclkLo, double sclkHi,
                                            SclkGrid& sclks, uint64_t& nCycles) const {
  try {
    const double f = static_cast<double>(section.IFreq);
    const double t = section.Time;
    const double C = t * f;
    const double Lmin = pConstants_->MinSegLen();
    const double Lmax = pConstants_->MaxSegLen();
    const double q = pConstants_->IdlePtsPerSeg();
    // Below nMin even the fastest clock gives a segment shorter than MinSegLen; above nMax even
    // the slowest clock gives one longer than MaxSegLen, or fewer than two segments fit.
    const double nMin = std::max(std::ceil(Lmin * f / sclkHi), 1.0);
    const double nMax = std::min(std::floor(Lmax * f / sclkLo), std::floor(C / 2));
    if (nMin <= nMax) {
      const uint64_t last = FreqHopNumeric::ToU64(nMax);
      for (uint64_t n = FreqHopNumeric::ToU64(nMin); n <= last; ++n) {
        const double nd = static_cast<double>(n);
        const double A = std::max(Lmin * f / nd, sclkLo);
        const double B = std::min(Lmax * f / nd, sclkHi);
        if (A <= B) {
          const double step = q * f / nd;
          const uint64_t kLo = FreqHopNumeric::ToU64(std::ceil(A / step));
          const uint64_t kHi = FreqHopNumeric::ToU64(std::floor(B / step));
          if (kLo <= kHi) {
            nCycles = n;
            // The grid holds the exact step q·f/n and the first and last k.
            sclks = SclkGrid(section.IFreq * RatioT(static_cast<unsigned long long>(q), n), kLo, kHi);
            return true;
          }
        }
      }
    }
    nCycles = 0;
    sclks = SclkGrid();
    return false;
  } catch (const std::exception& e) {
    LogCheckError("CalcOptimalSclkForMaxRepeats", __LINE__, e.what());
  } catch (...) {
    LogCheckError("CalcOptimalSclkForMaxRepeats", __LINE__, nullptr);
  }
  return false;
}

// Rounds the ideal buffer length X for this clock and duplicate count to the nearest multiple of
// q, and sets tFactor to the stretch that makes the length exact: q 16 and X 1000 give 1008 and
// 1.008. The result is valid when tFactor lies in the allowed range with a slack of 1e-7, the
// length fits, and it reaches MinSegLen.
bool CFreqHop::CalcTFactor(const RatioT& rSclk, uint32_t nDups, double& tFactor, uint64_t& vBuffLen) const {
  try {
    const double q = pConstants_->IdlePtsPerSeg();
    const double X = static_cast<double>(rSclk) * totTime_ * nDups;
    const double Y = q * std::floor(X / q + 0.5);
    tFactor = Y / X;
    // Tested before the conversion, and written so that NaN fails as well.
    if (!(Y <= static_cast<double>(Limits::uint_type_max))) return false;
    vBuffLen = FreqHopNumeric::ToU64(Y);
    return minTFactor_ - 1e-07 <= tFactor && tFactor <= maxTFactor_ + 1e-07 && vBuffLen >= pConstants_->MinSegLen();
  } catch (const std::exception& e) {
    LogCheckError("CalcTFactor", __LINE__, e.what());
  } catch (...) {
    LogCheckError("CalcTFactor", __LINE__, nullptr);
  }
  return false;
}

// Takes minNDups_ if CalcTFactor accepts it. Otherwise it bisects up to a capped maxNDups_,
// keeping hi accepted and lo rejected, and returns false when even hi is rejected. The outputs
// hold the values of the last accepted count, and may be overwritten even when the result is
// false.
bool CFreqHop::CalcTFactorAndNDuplicates(const RatioT& rSclk, uint32_t& nDups, double& tFactor,
                                         uint64_t& vBuffLen) const {
  try {
    const double s = static_cast<double>(rSclk);
    if (s < RSclkLowerBound() || s > RSclkUpperBound()) return false;
    uint32_t lo = minNDups_, hi = maxNDups_;
    const double uintMax = static_cast<double>(Limits::uint_type_max);
    if (s * totTime_ * hi > uintMax) {
      // The most passes whose buffer still fits 64 bits at this clock.
      hi = FreqHopNumeric::ToU32(std::floor(uintMax / (s * totTime_)));
      if (hi < lo) return false;
    }
    nDups = lo;
    if (CalcTFactor(rSclk, lo, tFactor, vBuffLen)) return true;
    nDups = hi;
    if (!CalcTFactor(rSclk, hi, tFactor, vBuffLen)) return false;
    while (lo + 1 < hi) {
      const uint32_t mid = lo + (hi - lo) / 2;
      double tf = 0.0;
      uint64_t len = 0;
      if (CalcTFactor(rSclk, mid, tf, len)) {
        nDups = mid;
        tFactor = tf;
        vBuffLen = len;
        hi = mid;
      } else {
        lo = mid;
      }
    }
    return true;
  } catch (const std::exception& e) {
    LogCheckError("CalcTFactorAndNDuplicates", __LINE__, e.what());
  } catch (...) {
    LogCheckError("CalcTFactorAndNDuplicates", __LINE__, nullptr);
  }
  return false;
}

// Searches the clocks step·k, for k from second to third. It tries the top clock first, then the
// bottom one, and if only the bottom builds it bisects, keeping lo building and hi failing. The
// last pass that built is the one at the final lo, so the members describe it.
uint32_t CFreqHop::TryBuildWave(const SclkGrid& sclks, double maxFreqTol, double maxPhaseGap) {
  uint32_t res = RetCode::ERR_FAIL;
  try {
    // An empty grid, a k starting at zero, or a step that is not positive gives no clock.
    if (sclks.second == 0 || sclks.second > sclks.third || !(sclks.first > 0)) return RetCode::ERR_FAIL;
    // One candidate clock: its own code, and the code of the pass, when one ran, in res.
    auto attempt = [&](uint64_t k, bool keepCode) {
      const RatioT rSclk = sclks.first * k;
      uint32_t nDups = 0;
      double tFactor = 0.0;
      uint64_t vBuffLen = 0;
      if (!CalcTFactorAndNDuplicates(rSclk, nDups, tFactor, vBuffLen)) return RetCode::ERR_FAIL;
      const uint32_t code = TryBuildWave(rSclk, tFactor, nDups, maxFreqTol, maxPhaseGap);
      if (keepCode) res = code;
      return code;
    };
    if (RetCode::IsOk(attempt(sclks.third, true))) return RetCode::RES_OK;
    if (!RetCode::IsOk(attempt(sclks.second, true))) return res;
    uint64_t lo = sclks.second, hi = sclks.third;
    while (lo + 1 < hi) {
      const uint64_t mid = lo + (hi - lo) / 2;
      if (RetCode::IsOk(attempt(mid, false))) {
        lo = mid;
      } else {
        hi = mid;
      }
    }
    res = RetCode::RES_OK;
  } catch (const std::exception& e) {
    LogStrategyError("TryBuildWave", __LINE__, res, e.what());
  } catch (...) {
    LogStrategyError("TryBuildWave", __LINE__, res, nullptr);
  }
  return res;
}

// Tries clocks that give the highest carrier c samples per cycle, where c is a multiple of 4 or
// MinCwCycleLen itself and lies between the cycle lengths that the clock bounds allow: the longest
// c first, then the shortest, then a bisection.
uint32_t CFreqHop::TryBuildWaveWithOptCwLen(RatioT maxIFreq, uint32_t minCwLen, double maxFreqTol,
                                            double maxPhaseGap) {
  uint32_t res = RetCode::ERR_FAIL;
  try {
    const double maxF = static_cast<double>(maxIFreq);
    const double minCw = pConstants_->MinCwCycleLen();
    // The shortest cycle is at least the low clock bound over the highest frequency, MinCwCycleLen
    // and minCwLen, rounded up to a multiple of 4 unless it equals MinCwCycleLen: 9.3 with
    // MinCwCycleLen 8 becomes 12.
    double lCwLen = std::max(rSclkLowBound_ / maxF, minCw);
    if (minCwLen > lCwLen) lCwLen = minCwLen;
    if (lCwLen > minCw) lCwLen = 4 * std::ceil(lCwLen / 4);
    // The longest cycle is the high clock bound over the highest frequency, capped at
    // MaxCwCycleLen and rounded down to a multiple of 4 (30.5 becomes 28); a value below 4 falls
    // to MinCwCycleLen when that still fits.
    double hCwLen = std::min(rSclkHighBound_ / maxF, static_cast<double>(pConstants_->MaxCwCycleLen()));
    if (hCwLen >= 4) {
      hCwLen = 4 * std::floor(hCwLen / 4);
    } else if (minCw <= hCwLen) {
      hCwLen = minCw;
    }
    if (lCwLen > hCwLen) return RetCode::ERR_FAIL;
    uint64_t hc = FreqHopNumeric::ToU64(hCwLen), lc = FreqHopNumeric::ToU64(lCwLen);
    LibAssert(lCwLen <= hCwLen, "lCwLen <= hCwLen");
    LibAssert(0 == hc % 4 || pConstants_->MinCwCycleLen() == hCwLen,
              "0 == hCwLen % 4 || pConstants_->MinCwCycleLen() == hCwLen");
    LibAssert(0 == lc % 4 || pConstants_->MinCwCycleLen() == lCwLen,
              "0 == lCwLen % 4 || pConstants_->MinCwCycleLen() == lCwLen");
    auto attempt = [&](uint64_t c, bool keepCode) {
      const RatioT rSclk = maxIFreq * c;
      uint32_t nDups = 0;
      double tFactor = 0.0;
      uint64_t vBuffLen = 0;
      if (!CalcTFactorAndNDuplicates(rSclk, nDups, tFactor, vBuffLen)) return RetCode::ERR_FAIL;
      const uint32_t code = TryBuildWave(rSclk, tFactor, nDups, maxFreqTol, maxPhaseGap);
      if (keepCode) res = code;
      return code;
    };
    if (RetCode::IsOk(attempt(hc, true))) return RetCode::RES_OK;
    if (!RetCode::IsOk(attempt(lc, true))) return res;
    // The shortest cycle built; look for the longest that builds.
    while (lc + 4 < hc) {
      const uint64_t mid = lc + (hc - lc) / 2;
      // Probes stay on multiples of 4 strictly between lc and hc: lc 8 and hc 20 give mid 14 and
      // probe 16; once 16 builds, lc + 4 reaches hc and the search ends.
      uint64_t cand = 4 * ((mid + 3) / 4);
      if (cand >= hc) cand -= 4;
      if (!(lc < cand && cand < hc)) break;
      if (RetCode::IsOk(attempt(cand, false))) {
        lc = cand;
        res = RetCode::RES_OK;
      } else {
        hc = cand;
      }
    }
  } catch (const std::exception& e) {
    LogStrategyError("TryBuildWaveWithOptCwLen", __LINE__, res, e.what());
  } catch (...) {
    LogStrategyError("TryBuildWaveWithOptCwLen", __LINE__, res, nullptr);
  }
  return res;
}

// Looks for a base clock L that is a common multiple of the distinct frequency numerators. It
// starts from the largest numerator times MinCwCycleLen and folds in the others from large to
// small. A part that would push L past the high clock bound adds only the small factors that trial
// division finds. The result is true when some multiple of L lies inside the clock bounds.
// Example: numerators 3, 4 and 6 with MinCwCycleLen 4 give L 24, and a low bound of 50 then needs
// the multiple 72.
bool CFreqHop::CalcOptSclk(uint64_t& L) const {
  L = 0;
  std::vector<unsigned long long> nums;
  for (const TimeFreqPair& s : udSects_) {
    if (std::find(nums.begin(), nums.end(), s.IFreq.Num()) == nums.end()) nums.push_back(s.IFreq.Num());
  }
  if (nums.empty()) return false;
  std::sort(nums.begin(), nums.end());
  uint64_t lcm = 0;
  LibAssert(!__builtin_mul_overflow(static_cast<uint64_t>(nums.back()), uint64_t{pConstants_->MinCwCycleLen()}, &lcm),
            "the largest frequency x MinCwCycleLen() fits 64 bits");
  LibAssert(lcm > 0, "lcm > 0");
  const GcdEvaluator<unsigned long long> gcd;
  for (size_t i = nums.size() - 1; i-- > 0 && lcm != 0;) {
    const unsigned long long x = nums[i];
    const unsigned long long g = gcd(lcm, x);
    // factor is the part of x not yet in lcm: lcm 24 and x 9 give gcd 3 and factor 3.
    unsigned long long factor = g == 0 ? x : x / g;
    LibAssert(factor > 0, "factor > 0");
    if (static_cast<double>(lcm) <= rSclkHighBound_ / static_cast<double>(factor)) {
      LibAssert(!__builtin_mul_overflow(lcm, factor, &lcm), "lcm x factor fits 64 bits");
    } else {
      const double lim = std::min(rSclkHighBound_ / static_cast<double>(factor), std::sqrt(static_cast<double>(factor)));
      // Divisors run up to the smaller of √factor and the room the high bound leaves; each divisor
      // found is taken out of factor and multiplied into lcm.
      for (unsigned long long d = 2; static_cast<double>(d) <= lim && d <= factor; ++d) {
        while (factor % d == 0) {
          LibAssert(!__builtin_mul_overflow(lcm, d, &lcm), "lcm x factor fits 64 bits");
          factor /= d;
        }
      }
    }
  }
  const double dl = static_cast<double>(lcm);
  double m = 1.0;
  // m is the smallest multiple that lifts lcm to the low bound; L keeps the unscaled lcm.
  if (lcm != 0 && dl < rSclkLowBound_) m = std::ceil(rSclkLowBound_ / dl);
  L = lcm;
  return rSclkLowBound_ <= m * dl && m * dl <= rSclkHighBound_;
}

// Builds at multiples m·L of the base clock, first with zero frequency tolerance and zero phase
// gap, then with the given limits if either is positive. m runs over multiples of q, doubling from
// the smallest that fits the clock bounds up to the largest, so only a few clocks are tried.
uint32_t CFreqHop::TryBuildWaveWithOptSclk(double maxFreqTol, double maxPhaseGap) {
  uint32_t res = RetCode::ERR_FAIL;
  try {
    uint64_t L = 0;
    if (!CalcOptSclk(L)) return RetCode::ERR_FAIL;
    struct Setting {
      double freqTol, phaseGap;
    };
    std::vector<Setting> settings{{0.0, 0.0}};
    if (maxFreqTol > 0 || maxPhaseGap > 0) settings.push_back({maxFreqTol, maxPhaseGap});
    for (const Setting& st : settings) {
      uint32_t n0 = FreqHopNumeric::ToU32(std::ceil(rSclkLowBound_ / static_cast<double>(L)));
      uint32_t n1 = FreqHopNumeric::ToU32(std::floor(rSclkHighBound_ / static_cast<double>(L)));
      if (n1 < n0) return RetCode::ERR_FAIL;
      uint8_t q = static_cast<uint8_t>(pConstants_->IdlePtsPerSeg());
      // q halves, or drops to 1 when it is odd, until some multiple of q lies in [n0, n1], and
      // both ends then move onto multiples of q: with n0 3, n1 10 and q 16 there is no multiple,
      // and q 8 moves both ends to 8.
      while (q > 1) {
        const uint64_t a = uint64_t{q} * ((uint64_t{n0} + q - 1) / q);
        const uint64_t b = uint64_t{q} * (n1 / q);
        if (a <= b) {
          n0 = static_cast<uint32_t>(a);
          n1 = static_cast<uint32_t>(b);
          break;
        }
        q = (q % 2 == 0) ? static_cast<uint8_t>(q / 2) : uint8_t{1};
      }
      LibAssert(0 < n0 && n0 <= n1 && q > 0 && 0 == n0 % q && 0 == n1 % q,
                "0 < n0 && n0 <= n1 && q > 0 && 0 == n0 % q && 0 == n1 % q");
      uint64_t j = n0 / q;
      const uint64_t jEnd = n1 / q;
      while (j <= jEnd) {
        const uint64_t m = uint64_t{q} * j;
        const RatioT rSclk = RatioT(static_cast<unsigned long long>(m)) * RatioT(static_cast<unsigned long long>(L));
        uint32_t nDups = 0;
        double tFactor = 0.0;
        uint64_t vBuffLen = 0;
        if (CalcTFactorAndNDuplicates(rSclk, nDups, tFactor, vBuffLen)) {
          res = TryBuildWave(rSclk, tFactor, nDups, st.freqTol, st.phaseGap);
          if (RetCode::IsOk(res)) break;
        }
        if (m >= n1) break;
        // j doubles, capped at jEnd so the largest multiple is tried last: n0 16, n1 32 and q 16
        // try 16 and then 32.
        j = std::min(2 * j, jEnd);
      }
      if (RetCode::IsOk(res)) break;
    }
  } catch (const std::exception& e) {
    LogStrategyError("TryBuildWaveWithOptSclk", __LINE__, res, e.what());
  } catch (...) {
    LogStrategyError("TryBuildWaveWithOptSclk", __LINE__, res, nullptr);
  }
  return res;
}

// Fits y = slope·x + intercept by least squares over the cluster, where x is the inverse of a
// candidate's frequency and y is its grid clock step·(second + j) times x; the slope is returned
// as the clock. The result is false when Is_Finite rejects the slope or intercept, as when every x
// is equal and den is zero.
bool CFreqHop::CalkSclkByLinReg(const SclkCandidates* pDB, const SclkCluster* cluster, double& sclk,
                                ::ILogger* /*logger*/) {
  try {
    double n = 0, sx = 0, sy = 0, sxy = 0, sx2 = 0;
    for (const auto& [i, j] : *cluster) {
      const SclkCandidate& c = pDB->at(i);
      const double x = static_cast<double>(c.first.GetInv());
      const double y = static_cast<double>(c.second.first) * static_cast<double>(c.second.second + j) * x;
      n += 1;
      sx += x;
      sy += y;
      sxy += x * y;
      sx2 += x * x;
    }
    const double den = n * sx2 - sx * sx;
    const double slope = (n * sxy - sx * sy) / den;
    const double intercept = (sy * sx2 - sx * sxy) / den;
    if (Is_Finite(slope) && Is_Finite(intercept)) {
      sclk = slope;
      return true;
    }
    return false;
  } catch (const std::exception& e) {
    LogCheckError("CalkSclkByLinReg", __LINE__, e.what());
  } catch (...) {
    LogCheckError("CalkSclkByLinReg", __LINE__, nullptr);
  }
  return false;
}

}  // namespace KavorElectronics::WavGen::ModCore
