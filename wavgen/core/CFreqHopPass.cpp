// One build pass of the frequency hop engine for one sample clock, time factor and number
// of duplicates, with the frequency smoothing and the dwell-time balance it runs first.
#include <unistd.h>

#include <cmath>
#include <stdexcept>
#include <utility>

#include "wavgen/core/CFreqHop.h"
#include "wavgen/core/FreqHopNumeric.h"
#include "wavgen/core/HopRepeats.h"
#include "wavgen/core/LibAssert.h"
#include "wavgen/core/Limits.h"
#include "wavgen/core/RetCode.h"

namespace KavorElectronics::WavGen::ModCore {

// Runs one pass at a fixed clock, time factor and number of duplicates. It first checks the pass
// limit and the buffer size. Then it smooths the frequencies, balances the dwell times, divides
// and subdivides the buffer, groups the pieces and lays out segments and sequence steps. Members
// change only when every check passes; any other outcome returns a failure code.
uint32_t CFreqHop::TryBuildWave(const RatioT& rSclk, double tFactor, uint32_t nDups, double maxFreqTol,
                                double maxPhaseGap) {
  uint32_t res = RetCode::ERR_FAIL;
  // A design that has run this many passes is pathological: it fails instead of running on.
  if (++buildPasses_ > buildPassLimit_) {
    if (buildPasses_ == buildPassLimit_ + 1) {
      dprintf(2, "ERR: CFreqHop::%s() (line=%d): %s (the design exceeded its limit of build passes).\n",
              "TryBuildWave", __LINE__, RetCode::ToString(res));
    }
    return res;
  }
  // The buffer length before rounding; with a time factor from CalcTFactor it already lies next to
  // a multiple of IdlePtsPerSeg.
  const double d_v_buff_len = nDups * tFactor * totTime_ * static_cast<double>(rSclk);
  if (static_cast<double>(Limits::uint_type_max) < d_v_buff_len) return RetCode::ERR_OUTOFMEMORY;
  // Every section pass that covers samples costs a sample of segment memory or a sequence
  // line: more passes than both hold cannot build, and laying them out would only take
  // time and memory.
  if (pConstants_ != nullptr && static_cast<uint64_t>(nDups) * udSects_.size() >
                                    uint64_t{pConstants_->MaxMemCapacity()} + pConstants_->MaxSeqLines()) {
    return RetCode::ERR_OUTOFMEMORY;
  }
  try {
    LibAssert(d_v_buff_len >= 0, "d_v_buff_len >= 0");
    const double q = pConstants_->IdlePtsPerSeg();
    // Rounds to the nearest multiple of q, with ties going down, which only removes floating-point
    // error: with q 16, 991.9999998 becomes 992. The assertion then requires the product to lie
    // within a quarter sample of that multiple.
    uint64_t vBuffLen = FreqHopNumeric::ToU64(q * std::floor(d_v_buff_len / q + 0.4999));
    LibAssert(std::fabs(static_cast<double>(vBuffLen) - d_v_buff_len) < 0.25,
              "abs((long double)vBuffLen - d_v_buff_len) < 0.25");

    std::vector<double> freqFctrs, tFctrs;
    double extremeTFactor = 0.0, actTFactor = 0.0;
    // Gives one factor per section, in section order, which BalanceDwellTimes multiplies into each
    // frequency.
    SmoothFreqs(&udSects_, rSclk, maxFreqTol, &freqFctrs);
    BalanceDwellTimes(&udSects_, &freqFctrs, rSclk, nDups, tFactor, maxTimeTol_, vBuffLen, &tFctrs, extremeTFactor,
                      actTFactor);
    std::vector<SamplesChunk> division;
    FindVBuffSections(&udSects_, &tFctrs, &freqFctrs, nDups, vBuffLen, rSclk, &division);
    freqFctrs.clear();
    tFctrs.clear();

    const bool useRepeats = !ShouldNotUseRepeats(vBuffLen, pConstants_);
    double actFreqTol = 0.0, actPhaseGap = 0.0;
    std::vector<SamplesChunkEx> subDivision;
    const uint64_t len =
        FindSubDivision(&division, rSclk, useRepeats, maxFreqTol, maxPhaseGap, actFreqTol, actPhaseGap, &subDivision);
    // The subdivision has to cover exactly the rounded buffer length.
    LibAssert(len == vBuffLen, "len == vBuffLen");
    SmoothPhaseGap(&subDivision);
    division.clear();

    std::vector<ChunkGroup> groups;
    GroupSubSections(&subDivision, &groups);

    std::vector<SrcSegment> segs;
    std::vector<SeqStep> steps;
    std::vector<HopMarker> markers;
    uint64_t sumSegsLen = 0, totMemUsed = 0, totRepeats = 0;
    res = BuildSeqLines(&subDivision, &groups, &segs, &steps, &markers, sumSegsLen, totMemUsed, totRepeats);
    if (!RetCode::IsOk(res)) return res;
    // The layout must fit the segment memory, the number of segments and the number of sequence
    // lines.
    if (totMemUsed > pConstants_->MaxMemCapacity() || segs.size() > pConstants_->MaxNumSegs() ||
        steps.size() > pConstants_->MaxSeqLines()) {
      return RetCode::ERR_OUTOFMEMORY;
    }
    // FixTooFewNumSeqSteps may change the number of duplicates, and the changed value is the one
    // stored in nDups_.
    uint32_t dups = nDups;
    const uint32_t n =
        FixTooFewNumSeqSteps(&steps, &segs, &markers, dups, totMemUsed, sumSegsLen, vBuffLen, totRepeats);
    // A zero from FixTooFewNumSeqSteps fails the pass; any other value must divide the step count.
    if (n == 0) return RetCode::ERR_FAIL;
    LibAssert(0 == steps.size() % n, "0 == pSeqSteps->size() % n");

    // Results are written only here, after every check has passed, so a pass that returns early or
    // throws leaves the earlier results in place.
    totMemUsed_ = totMemUsed;
    sumSegsLen_ = sumSegsLen;
    vBuffLen_ = vBuffLen;
    extremeTFactor_ = extremeTFactor;
    actTFactor_ = actTFactor;
    sclk_ = rSclk;
    nDups_ = dups;
    actFreqTol_ = actFreqTol;
    actPhaseGap_ = actPhaseGap;
    totRepeats_ = totRepeats;
    srcSegs_ = std::move(segs);
    seqSteps_ = std::move(steps);
    hopMrks_ = std::move(markers);
    return RetCode::RES_OK;
  } catch (const std::exception& e) {
    if (RetCode::IsOk(res)) res = RetCode::ERR_FAIL;
    dprintf(2, "ERR: CFreqHop::%s() (line=%d): %s (%s).\n", "TryBuildWave", __LINE__, RetCode::ToString(res),
            e.what());
  } catch (...) {
    if (RetCode::IsOk(res)) res = RetCode::ERR_FAIL;
    dprintf(2, "ERR: CFreqHop::%s() (line=%d): %s (exception).\n", "TryBuildWave", __LINE__,
            RetCode::ToString(res));
  }
  return res;
}

bool CFreqHop::ShouldNotUseRepeats(uint64_t len, const IMCConsts* pConsts) {
  return ModCore::ShouldNotUseRepeats(static_cast<unsigned long long>(len), pConsts);
}

// Keeps one factor aligned with each section; where SmoothCwLen declines, the factor is 1.0 and
// the frequency is left unchanged.
void CFreqHop::SmoothFreqs(const std::vector<TimeFreqPair>* pUDSecs, const RatioT& rSclk, double maxFreqTol,
                           std::vector<double>* pFreqFctrs) const {
  LibAssert(nullptr != pUDSecs && nullptr != pFreqFctrs, "__null != pUDSecs && __null != pFreqFctrs");
  pFreqFctrs->clear();
  for (const TimeFreqPair& s : *pUDSecs) {
    double factor = 1.0;
    pFreqFctrs->push_back(SmoothCwLen(rSclk, s.IFreq, maxFreqTol, factor) ? factor : 1.0);
  }
}

// Spreads a small change dt over the section times so that C moves by delta to a whole number
// while the summed time stays the same: dt = (n·f − Σf)·delta/D gives Σdt = 0 and Σf·dt = delta.
// With nDups > 1 every sum counts each duplicate. If any condition fails, every section gets
// tFactor.
void CFreqHop::BalanceDwellTimes(const std::vector<TimeFreqPair>* pUDSecs, const std::vector<double>* pFreqFctrs,
                                 const RatioT& rSclk, uint32_t nDups, double tFactor, double maxTimeTol,
                                 uint64_t vBuffLen, std::vector<double>* pAdvTFctrs, double& extremeTFactor,
                                 double& actTFactor) const {
  LibAssert(nullptr != pUDSecs && nullptr != pAdvTFctrs && nullptr != pFreqFctrs,
            "__null != pUDSecs && __null != pAdvTFctrs && __null != pFreqFctrs");
  LibAssert(!pUDSecs->empty() && nDups > 0 && tFactor > 0 && pFreqFctrs->size() == pUDSecs->size(),
            "!pUDSecs->empty() && nDups > 0 && tFactor > 0 && pFreqFctrs->size() == pUDSecs->size()");
  pAdvTFctrs->clear();
  extremeTFactor = tFactor;
  actTFactor = tFactor;

  const double res = FreqResolution();
  const double s = static_cast<double>(rSclk) * TimeResolution();
  const size_t N = std::min(pUDSecs->size(), pFreqFctrs->size());
  double sumF = 0.0, sumF2 = 0.0, C = 0.0, S = 0.0, minF = 0.0, maxF = 0.0;
  for (size_t i = 0; i < N; ++i) {
    const double f = (*pUDSecs)[i].Freq(res) * (*pFreqFctrs)[i];
    const double t = (*pUDSecs)[i].GetTime(res);
    sumF += f;
    sumF2 += f * f;
    C += f * t;
    S += t * s;
    if (i == 0) {
      minF = maxF = f;
    } else if (f < minF) {
      minF = f;
    } else if (f > maxF) {
      maxF = f;
    }
  }
  // C is Σf·t scaled by the time factor, the quantity that the balance brings to a whole number.
  C = C * tFactor;
  double n = static_cast<double>(N);
  if (nDups > 1) {
    n = static_cast<double>(N) * nDups;
    C *= nDups;
    sumF *= nDups;
    sumF2 *= nDups;
    S *= nDups;
  }
  const double D = n * sumF2 - sumF * sumF;
  double intPart = 0.0;
  const double frac = std::modf(C, &intPart);
  // delta is the signed step to the nearest integer, going down at a fraction of exactly 0.5: C
  // 4.2 gives -0.2 and C 4.7 gives +0.3.
  const double delta = frac <= 0.5 ? -frac : 1.0 - frac;

  bool accepted = false;
  // Balancing needs frequencies at least one resolution step apart, a nonzero D, and a delta of at
  // least one once scaled by s/minF. Example: f 1 and 3, t 1 each, tFactor 1.05 give C 4.2, delta
  // -0.2, D 4, dt +0.1 and -0.1, factors 1.15 and 0.95, and C becomes 4.0 with the total time
  // unchanged.
  if (maxF - minF >= res && std::fabs(delta) * (s / minF) >= 1.0 && std::fabs(D) > 0) {
    const double hi0 = 1.0 + maxTimeTol / 100.0;
    double lo = 1.0 - maxTimeTol / 100.0;
    // The lower limit never drops below 0.5, even for a tolerance above 50 percent.
    if (lo < 0.5) lo = 0.5;
    const double hi = hi0 < lo ? lo : hi0;
    double C2 = 0.0, S2 = 0.0, heldDev = -1.0;
    double extreme = tFactor;
    bool inBounds = true;
    for (size_t i = 0; i < N; ++i) {
      const double f = (*pUDSecs)[i].Freq(res) * (*pFreqFctrs)[i];
      const double t = (*pUDSecs)[i].GetTime(res);
      const double dt = (n * f - sumF) * delta / D;
      const double g = (tFactor * t + dt) / t;
      if (!std::isfinite(g) || g <= 0 || g < lo || g > hi) {
        inBounds = false;
        break;
      }
      pAdvTFctrs->push_back(g);
      S2 += s * t * g;
      C2 += g * t * f;
      const double dev = std::fabs(g - 1.0);
      // extreme is the factor farthest from 1; on a tie the earlier section keeps it.
      if (heldDev < 0 || dev > heldDev) {
        heldDev = dev;
        extreme = g;
      }
    }
    if (inBounds) {
      if (nDups > 1) {
        C2 *= nDups;
        S2 *= nDups;
      }
      double r = std::modf(C2, &intPart);
      r = std::min(r, 1.0 - r);
      // Accepted only if the new count lies nearer a whole number than before and the new sample
      // total stays within one sample of vBuffLen.
      if (std::fabs(delta) > r && std::fabs(S2 - static_cast<double>(vBuffLen)) < 1.0) {
        extremeTFactor = extreme;
        actTFactor = S2 / S;
        accepted = true;
      }
    }
  }
  if (!accepted) {
    pAdvTFctrs->assign(pUDSecs->size(), tFactor);
    extremeTFactor = tFactor;
    actTFactor = tFactor;
  }
}

}  // namespace KavorElectronics::WavGen::ModCore
