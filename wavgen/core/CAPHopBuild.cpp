// The amplitude/phase hop engine's build driver: the carrier-cycle candidates, the
// virtual-buffer parameters of each, and one build attempt against the memory bounds.
#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <vector>

#include "wavgen/core/CAPHop.h"
#include "wavgen/core/CAPHopLog.h"
#include "wavgen/core/GcdEvaluator.h"
#include "wavgen/core/LibAssert.h"
#include "wavgen/core/NumericHelpers.h"
#include "wavgen/core/RatioApprox.h"
#include "wavgen/core/RetCode.h"

namespace KavorElectronics::WavGen::ModCore {

namespace {

// The most copies of the hop list any search tries.
constexpr uint32_t kMaxDups = 1023;
constexpr double kTwoTo64 = 18446744073709551616.0;

}  // namespace

uint32_t CAPHop::CalcMinOptCwLen() const {
  const IMCConsts& cc = *pConstants_;
  uint64_t result = 1;
  uint64_t maxLen = cc.MaxCwCycleLen();
  const double q = cc.MaxSclk() / cwFreq_;
  if (q < static_cast<double>(maxLen)) maxLen = static_cast<uint64_t>(q);
  for (double phase : phaseTbl_) {
    const double a = NormalizeAngle(phase);
    if (a == 0.0) continue;
    const uint32_t den = RatioApprox<unsigned int>(a / 360.0, 4294967295u).Den();
    if (den == 0 || result % den == 0) continue;
    const uint64_t g = GcdEvaluator<uint64_t>()(result, den);
    uint64_t f = den / g;
    if (f * result <= maxLen) {
      result *= f;
    } else {
      uint64_t k = 2;
      while (k <= f && result * k <= maxLen) {
        if (f % k == 0) {
          result *= k;
          f /= k;
        } else {
          ++k;
        }
      }
    }
  }
  return static_cast<uint32_t>(result);
}

bool CAPHop::CalcBuildParms(double cwFreq, uint32_t cwLen, double requiredTime, double lstPhaseTm, double dwTmTol,
                            bool sameEdgePhase, uint32_t& nDups, unsigned long long& vbuffLen,
                            double& dwTimesFactor) const {
  const IMCConsts& cc = *pConstants_;
  vbuffLen = 0;
  dwTimesFactor = 1.0;
  nDups = 1;
  const double C = requiredTime * cwFreq;  // carrier cycles per pass through the hop list
  const double S = cwLen * C;              // samples per pass
  if (!(S > 0.0) || !std::isfinite(S)) return false;
  const double minSeg = cc.MinSegLen();
  const double dupsNeeded = std::ceil(minSeg / S);
  if (!(dupsNeeded <= kMaxDups)) return false;
  nDups = static_cast<uint32_t>(dupsNeeded);
  const uint32_t Q = cc.PtsPerAddr();
  if (Q == 0) return false;

  auto accept = [&](uint32_t N, unsigned long long V, double X, double layoutX) {
    nDups = N;
    vbuffLen = V;
    dwTimesFactor = static_cast<double>(V) / layoutX;
    return static_cast<double>(V) >= minSeg && std::fabs(static_cast<double>(V) / X - 1.0) <= dwTmTol;
  };

  const bool wholeCycle = sameEdgePhase && (lstPhaseTm == requiredTime || lstPhaseTm == 0.0);
  if (wholeCycle) {
    // The buffer holds whole carrier cycles: cycles run over multiples of step from start;
    // the copies N are the cycles over C, rounded. For each N (ascending) the first
    // acceptable cycle count is the first multiple of step at or above the lower end of
    // N's window, so it is computed instead of scanned.
    const uint64_t step = Q / cc.GcdWithPPA(cwLen);
    const double startD = static_cast<double>(step) * std::ceil(nDups * C / static_cast<double>(step));
    const double cyclesLimit = kTwoTo64 - 1.0 - Q;
    if (!(startD < cyclesLimit)) return false;
    const uint64_t start = static_cast<uint64_t>(startD);
    auto tryCycles = [&](uint64_t cycles, bool& stop) {
      if (static_cast<double>(cycles) >= cyclesLimit) {
        stop = true;
        return false;
      }
      const double Nd = std::max(1.0, std::floor(static_cast<double>(cycles) / C + 0.5));
      if (Nd > kMaxDups) {
        stop = true;
        return false;
      }
      const uint32_t N = static_cast<uint32_t>(Nd);
      const double X = N * C * cwLen;
      if (!(X < kTwoTo64)) {
        stop = true;
        return false;
      }
      const unsigned __int128 V = static_cast<unsigned __int128>(cwLen) * cycles;
      if (V > std::numeric_limits<uint64_t>::max()) {
        stop = true;
        return false;
      }
      return accept(N, static_cast<unsigned long long>(V), X, X);
    };
    const double firstN = std::max(1.0, std::floor(static_cast<double>(start) / C + 0.5));
    for (double Nd = firstN; Nd <= kMaxDups; Nd += 1.0) {
      const double lower = std::fmax(std::fmax(static_cast<double>(start), Nd * C * (1.0 - dwTmTol)), (Nd - 0.5) * C);
      const double kIdx = std::ceil(lower / static_cast<double>(step));
      if (!(kIdx * static_cast<double>(step) < cyclesLimit)) return false;
      const uint64_t k = static_cast<uint64_t>(kIdx) * step;
      // The multiple below and above as well, so that rounding at the window's edge
      // cannot skip the first acceptable count.
      const uint64_t cands[3] = {k >= start + step ? k - step : start, k, k + step};
      for (uint64_t c : cands) {
        if (c < start) continue;
        bool stop = false;
        if (tryCycles(c, stop)) return true;
        if (stop) return false;
      }
    }
    return false;
  }

  double r = 1.0;
  if (sameEdgePhase) {
    const double hiLim = std::min(1.0 + dwTmTol, 1.5);
    const double loLim = std::max(1.0 - dwTmTol, 0.5);
    const double cyc = lstPhaseTm * cwFreq;
    r = std::floor(cyc + 0.5) / cyc;
    if (r < loLim) r = loLim;
    if (r > hiLim) r = hiLim;
  }
  for (uint32_t N = nDups; N <= kMaxDups; ++N) {
    const double layoutX = N * S;
    const double X = layoutX * r;
    if (!(X < kTwoTo64) || !(layoutX < kTwoTo64)) return false;
    double Vd = Q * std::floor(X / Q + 0.5);
    if (Vd < minSeg) Vd = Q * std::ceil(X / Q);
    if (!(Vd < kTwoTo64)) return false;
    // The sections are laid out with the stretch V / (N x S), so they fill the buffer
    // exactly; the edge-phase ratio r is part of it.
    if (accept(N, static_cast<unsigned long long>(Vd), X, layoutX)) return true;
  }
  return false;
}

uint32_t CAPHop::TryBuild() {
  uint32_t status = RetCode::ERR_INVALIDARG;
  try {
    const IMCConsts& cc = *pConstants_;
    LibAssert(cc.MinSclk() <= sclk_ && sclk_ <= cc.MaxSclk(), "cc.MinSclk() <= sclk_ && sclk_ <= cc.MaxSclk()");
    LibAssert(cc.MinCwCycleLen() <= cwLen_ && cwLen_ <= cc.MaxCwCycleLen(),
              "cc.MinCwCycleLen() <= cwLen_ && cwLen_ <= cc.MaxCwCycleLen()");
    LibAssert(cc.MinSegLen() < vbuffLen_ && cc.PtsPerAddr() != 0 && 0 == vbuffLen_ % cc.PtsPerAddr(),
              "cc.MinSegLen() < vbuffLen_ && 0 == vbuffLen_ % cc.PtsPerAddr()");
    LibAssert(nDups_ > 0 && numHopSects_ > 0 && dwTimesFactor_ > 0,
              "nDups_ > 0 && numHopSects_ > 0 && dwTimesFactor_ > 0");

    status = RetCode::ERR_FAIL;
    // The sub-interval list is scratch storage kept between candidates.
    std::vector<SubInterval>& subIntervals = scratchSubs_;
    status = FindVBuffDivision(sclk_, cwLen_, hopSecs_.data(), numHopSects_, nDups_, dwTimesFactor_, vbuffLen_,
                               &chunks_, &markers_, &subIntervals);
    unsigned long long totLen = 0;
    if (RetCode::IsOk(status)) {
      status = BuildSeqSteps(vbuffLen_, &subIntervals, &chunks_, &srcSegs_, &seqSteps_, totLen, pConstants_,
                             pLogger_);
    }
    if (RetCode::IsOk(status)) {
      status = RetCode::ERR_OUTOFMEMORY;
      const uint64_t nSegs = srcSegs_.size();
      const uint64_t memUsed = totLen + nSegs * cc.IdlePtsPerSeg();
      if (memUsed <= cc.MaxMemCapacity() && nSegs <= cc.MaxNumSegs() && seqSteps_.size() <= cc.MaxSeqLines()) {
        sumSegsLen_ = static_cast<uint32_t>(totLen);
        totMemUsed_ = static_cast<uint32_t>(memUsed);
        if (seqSteps_.size() >= 2 || (seqSteps_.size() == 1 && seqSteps_[0].nRepeats >= 2)) useSequencer_ = true;
        const uint64_t steps = seqSteps_.size();
        if (useSequencer_ && steps < cc.MinSeqSteps()) {
          const uint64_t k = steps == 0 ? 0 : (cc.MinSeqSteps() + steps - 1) / steps;
          if (k > 0 && k * steps <= cc.MaxSeqLines() && nDups_ * k <= std::numeric_limits<uint32_t>::max()) {
            const std::vector<SeqStep> once = seqSteps_;
            for (uint64_t c = 1; c < k; ++c) seqSteps_.insert(seqSteps_.end(), once.begin(), once.end());
            nDups_ = static_cast<uint32_t>(nDups_ * k);
            vbuffLen_ *= k;
            status = RetCode::RES_OK;
          }
        } else {
          status = RetCode::RES_OK;
        }
      }
    }
  } catch (const std::exception& e) {
    if (RetCode::IsOk(status)) status = RetCode::ERR_FAIL;
    CAPHOP_ERR_STATUS_MSG("TryBuild", RetCode::ToString(status), e.what());
  } catch (...) {
    if (RetCode::IsOk(status)) status = RetCode::ERR_FAIL;
    CAPHOP_ERR_STATUS_EXC("TryBuild", RetCode::ToString(status));
  }
  return status;
}

uint32_t CAPHop::DoBuildScript() {
  uint32_t status = RetCode::ERR_FAIL;
  try {
    LibAssert(pConstants_ != nullptr, "__null != pConstants_");
    const IMCConsts& cc = *pConstants_;

    // 1. Carrier-cycle bounds from the sample-clock range.
    uint64_t maxCwLen = cc.MaxCwCycleLen();
    if (cc.MaxSclk() / cwFreq_ < static_cast<double>(maxCwLen)) {
      maxCwLen = static_cast<uint64_t>(std::floor(cc.MaxSclk() / cwFreq_));
    }
    uint64_t minCwLen = cc.MinCwCycleLen();
    if (cc.MinSclk() / cwFreq_ > static_cast<double>(minCwLen)) {
      minCwLen = static_cast<uint64_t>(std::ceil(cc.MinSclk() / cwFreq_));
    }

    // 2. Every phase, a new one included, is the phase against one carrier that runs
    // from the buffer's first sample (the division), and the buffer is played over and
    // over: only a buffer of whole carrier cycles lets that carrier go on through the
    // repetition. So every build takes the whole-cycle search, whatever its phases.
    const bool sameEdgePhase = true;
    const double lstPhaseTm = requiredTime_;

    // 3. The phase grid and the address alignment it allows.
    const uint32_t minOptCwLen = CalcMinOptCwLen();
    const uint32_t sldivFactor = minOptCwLen == 0 ? 0 : cc.PtsPerAddr() / cc.GcdWithPPA(minOptCwLen);
    LibAssert(sldivFactor > 0 && minOptCwLen > 0, "sldivFactor > 0 && minOptCwLen > 0");

    bool built = false;
    bool workLimit = false;
    uint64_t work = 0;  // hop sections laid out by the candidates so far
    auto tryCwLen = [&](uint64_t cwLen) {
      if (workLimit || cwLen == 0 || cwLen > std::numeric_limits<uint32_t>::max()) return;
      const uint32_t len = static_cast<uint32_t>(cwLen);
      if (CalcBuildParms(cwFreq_, len, requiredTime_, lstPhaseTm, dwTmTol_, sameEdgePhase, nDups_, vbuffLen_,
                         dwTimesFactor_)) {
        // Candidates that fail after their layout can follow one another by the thousand
        // (long lists at zero tolerance); past a budget of layout work the search gives up.
        const uint64_t sections = static_cast<uint64_t>(nDups_) * numHopSects_;
        if (work > 0 && work + sections > kMaxLayoutWork) {
          workLimit = true;
          return;
        }
        work += sections;
        cwLen_ = len;
        sclk_ = cwFreq_ * cwLen_;
        status = TryBuild();
        built = RetCode::IsOk(status);
      }
    };

    // 4. Multiples of the phase grid, highest sample clock first, finest alignment first.
    for (uint64_t div = sldivFactor; div > 0 && !built; div /= 2) {
      const uint64_t step = static_cast<uint64_t>(minOptCwLen) * div;
      const uint64_t hi = (maxCwLen / step) * step;
      const uint64_t lo = ((minCwLen + step - 1) / step) * step;
      for (uint64_t cwLen = hi; cwLen >= lo && cwLen > 0 && !built; cwLen -= step) {
        if (div < sldivFactor && (2 * step) % cwLen == 0) continue;
        tryCwLen(cwLen);
      }
    }
    // 5. Short cycles off the phase grid.
    if (!built && minOptCwLen > 2) {
      for (uint64_t cwLen = cc.PtsPerAddr(); cwLen >= minCwLen && cwLen > 0 && !built; cwLen /= 2) tryCwLen(cwLen);
    }
    if (workLimit && !built) {
      status = RetCode::ERR_FAIL;
      CAPHOP_WRN("DoBuildScript", "the search for a carrier-cycle length gave up after its work limit");
    }
    if (!RetCode::IsOk(status)) CAPHOP_WRN("DoBuildScript", RetCode::ToString(status));
  } catch (const std::exception& e) {
    if (RetCode::IsOk(status)) status = RetCode::ERR_FAIL;
    CAPHOP_ERR_STATUS_MSG("DoBuildScript", RetCode::ToString(status), e.what());
  } catch (...) {
    if (RetCode::IsOk(status)) status = RetCode::ERR_FAIL;
    CAPHOP_ERR_STATUS_EXC("DoBuildScript", RetCode::ToString(status));
  }
  return status;
}

}  // namespace KavorElectronics::WavGen::ModCore
