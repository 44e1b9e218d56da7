// The choice of sample clock and layout of a multi-level pattern, and the check of a
// finished implementation record against the device's rules and the memory share.
//
// Counts and their products are formed in 64 bits: a product that does not fit memory
// never wraps into one that seems to.
#include <cmath>

#include "wavgen/core/NumericHelpers.h"
#include "wavgen/pattern/CMultiLevelPatt.h"
#include "wavgen/pattern/PattErrRows.h"

namespace KavorElectronics::WavGen {

namespace {

// Truncation of a non-negative double to an unsigned count (saturating, no number -> 0).
uint64_t Trunc(double x) {
  if (!(x > 0.0)) return 0;
  if (x >= 1.8e19) return UINT64_MAX;
  return static_cast<uint64_t>(x);
}

uint32_t Narrow(uint64_t v) { return v > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(v); }

}  // namespace

uint16_t CMultiLevelPatt::CalcSclkAndImplMode(double& sclk, uint16_t& mode, uint32_t& symbolLenOut,
                                              uint32_t& factorOut) const {
  if (consts_ == nullptr) return PattRow::kAssertionFailed;
  const double b = baudRate_;
  uint64_t symbolLen = 1, factor = 1;
  mode = 3;
  sclk = b;
  const auto done = [&](uint16_t m) {
    mode = m;
    symbolLenOut = Narrow(symbolLen);
    factorOut = Narrow(factor);
    return PattRow::kOk;
  };
  symbolLenOut = 1;
  factorOut = 1;
  const uint64_t n = prbsType_ == kUserList ? userSymbols_.size() : prbsListLen_;
  if (n < 2) return PattRow::kMlpInvalidList;
  const uint64_t bps = GetBitsPerSymbol();
  const uint64_t s = SeqLinesBound();
  const uint64_t ppa = consts_->PtsPerAddr();
  const uint64_t idle = consts_->IdlePtsPerSeg();
  const uint64_t minSeg = consts_->MinSegLen();
  const double minClk = consts_->MinSclk();
  const double maxClk = consts_->MaxSclk();
  const uint64_t mem = MaxMemCapacity();
  const uint64_t maxPts = consts_->MaxMlpNumPts();
  const auto gcd = [&](uint64_t x) -> uint64_t { return consts_->GcdWithPPA(static_cast<unsigned long long>(x)); };

  // Long list: the whole list in one segment.
  if (n > s) {
    const uint64_t maxPtsPerSymbol = mem > 2 * idle ? (mem - 2 * idle) / n : 0;
    bool ok = true;
    if (b < 80e6) {
      symbolLen = Trunc(minClk / b + 0.999);
      if (symbolLen > maxPtsPerSymbol) ok = false;
    } else {
      symbolLen = 1;
    }
    if (ok) {
      const uint64_t g = gcd(symbolLen * n);
      const uint64_t k = g != 0 ? ppa / g : 1;
      if (Trunc(maxClk / (b * static_cast<double>(symbolLen))) < k) ok = false;
      if (ok) {
        symbolLen *= k;
        sclk = b * static_cast<double>(symbolLen);
        factor = 1;
        return done(1);
      }
    }
  }
  // One symbol per step.
  const double r = maxClk / b;
  if (static_cast<double>(minSeg) <= r && n <= s) {
    symbolLen = minSeg;
    sclk = b * static_cast<double>(minSeg);
    factor = 1;
    if (sclk < minClk) {
      factor = Trunc(minClk / sclk + 0.999);
      sclk = sclk * static_cast<double>(factor);
    }
    return done(3);
  }
  symbolLen = Trunc(r);
  if (symbolLen >= ppa * bps) {
    symbolLen = consts_->FloorToPpaMult(Narrow(symbolLen));
    const uint64_t m = CeilDivOrZero(minSeg, symbolLen);
    sclk = b * static_cast<double>(symbolLen);
    // Combinations of m symbols; beyond 2^40 no memory holds them anyway.
    const uint64_t c = bps * m < 40 ? uint64_t{1} << (bps * m) : uint64_t{1} << 40;
    // Several symbols per step.
    if (2 * c < n || n * symbolLen + 2 * idle > mem) {
      if (Trunc(static_cast<double>(n) / static_cast<double>(m) + 0.5) <= s && (m * symbolLen + idle) * c <= mem) {
        factor = m;
        return done(4);
      }
    }
    // The whole list in one segment.
    factor = 1;
    if (n * symbolLen < minSeg) factor = CeilDivOrZero(minSeg, n * symbolLen);
    if (factor * n * symbolLen + 2 * idle <= mem) return done(1);
  }
  // Clock scaling of the whole list.
  uint64_t len = 0;
  if (n > 400) {
    sclk = b;
    len = n;
    symbolLen = 1;
  } else {
    sclk = b * static_cast<double>(symbolLen);
    len = symbolLen * n;
  }
  const uint64_t r2 = Trunc(maxClk / sclk);
  const uint64_t g = gcd(len);
  const uint64_t k = g != 0 ? ppa / g : 1;
  uint64_t cap = mem > 2 * idle ? mem - 2 * idle : 0;
  if (cap > maxPts) cap = maxPts;
  const uint64_t maxRep = len != 0 ? cap / len : 0;
  if (k * symbolLen > maxRep || r2 == 0) return PattRow::kMlpBaudRateConflict;
  if (k <= r2) {
    symbolLen *= k;
    sclk = sclk * static_cast<double>(k);
    factor = 1;
    if (symbolLen * n < minSeg) factor = CeilDivOrZero(minSeg, symbolLen * n);
    return done(1);
  }
  const uint64_t j = r2 - (k % r2);
  symbolLen *= j;
  sclk = sclk * static_cast<double>(j);
  factor = k / j;
  factor *= CeilDivOrZero(minSeg, factor * n * symbolLen);
  return done(2);
}

uint16_t CMultiLevelPatt::ValidateImplParams(const ImplParams& p) const {
  if (consts_ == nullptr) return PattRow::kAssertionFailed;
  if (p.numSteps != 1 && p.numSteps < consts_->MinSeqSteps()) return PattRow::kAssertionFailed;
  const uint32_t ppa = consts_->PtsPerAddr();
  if ((ppa != 0 && p.sumSegsLen % ppa != 0) || p.sumSegsLen < consts_->MinSegLen()) return PattRow::kAssertionFailed;
  if (!(p.sclk >= consts_->MinSclk() && p.sclk <= consts_->MaxSclk())) return PattRow::kAssertionFailed;
  if (p.numSegs > MaxNumSegs() || p.numSeqLines > MaxSeqLines() ||
      p.sumSegsLen + static_cast<uint64_t>(p.numSegs) * consts_->IdlePtsPerSeg() > MaxMemCapacity()) {
    return PattRow::kMlpOutOfMemory;
  }
  return PattRow::kOk;
}

}  // namespace KavorElectronics::WavGen
