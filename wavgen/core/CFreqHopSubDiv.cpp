// Sub-division of the virtual buffer's sections into regular chunks, which the sequencer
// repeats, and irregular pieces played once.
#include <unistd.h>

#include <cmath>
#include <stdexcept>
#include <string>

#include "wavgen/core/CFreqHop.h"
#include "wavgen/core/FreqHopNumeric.h"
#include "wavgen/core/LibAssert.h"
#include "wavgen/core/RatioApprox.h"

namespace KavorElectronics::WavGen::ModCore {

namespace {

// Slack in the range assertions, so values computed in doubles that land just past a limit still
// pass.
constexpr double kSlack = 1e-07;

// The start phase a section's samples can show nearest to ph: a whole number of phase
// steps (half a step rounds up), or 90 / 270 degrees at 2.5 samples per cycle or fewer.
double SnapToSampleStep(double ph, double cwLen) {
  if (cwLen <= 2.5) return ph <= 180.0 ? 90.0 : 270.0;
  // For example, cwLen 8 gives steps of 45 degrees: 100 snaps to 90, and 112.5 (half a step past
  // 90) snaps to 135.
  const double step = 360.0 / cwLen;
  return NormalizeAngle(std::floor(ph / step + 0.5) * step);
}

}  // namespace

// Walks the division's sections and lays them out one after another, with offset as the running
// position in the buffer. Regular lengths are searched only in the part of a section that starts
// at a multiple of q. When more than one repetition fits, the section becomes an irregular head,
// one regular chunk with repeats and an irregular tail; otherwise the whole section is irregular.
// actFreqTol and actPhaseGap keep the signed values of largest magnitude over all sections, and
// the return value is the total length laid out.
uint64_t CFreqHop::FindSubDivision(const std::vector<SamplesChunk>* pDivision, const RatioT& rSclk, bool useRepeats,
                                   double maxFreqTol, double maxPhaseGap, double& actFreqTol, double& actPhaseGap,
                                   std::vector<SamplesChunkEx>* pSubDivision) const {
  try {
    LibAssert(nullptr != pDivision && nullptr != pSubDivision, "__null != pDivision && __null != pSubDivision");
    LibAssert(maxFreqTol >= 0, "maxFreqTol >= 0");
    LibAssert(maxPhaseGap >= 0, "maxPhaseGap >= 0");
    actFreqTol = 0.0;
    actPhaseGap = 0.0;
    pSubDivision->clear();
    const uint64_t q = pConstants_->IdlePtsPerSeg();
    uint64_t offset = 0;
    // How far the carrier as laid out is ahead of the division's carrier at the end of the
    // section before, in degrees. A regular chunk at a shifted frequency, or one whose
    // repetitions leave a phase gap, ends its section at another phase than the division
    // assumed; the next section then starts from the carrier as it is played.
    double shift = 0.0;
    double playedPhase = 0.0;  // the carrier as laid out, at the first sample after the section
    double playedCwLen = 0.0;  // and its cycle length there
    for (const SamplesChunk& S : *pDivision) {
      double phase = S.Phase;
      if (std::fabs(shift) > 1e-6) {
        // Continue the carrier as played up to the section's exact start, then the section's
        // own carrier up to its first sample.
        const double ideal = playedPhase + S.LeadIn * 360.0 * (1.0 / S.CwLen - 1.0 / playedCwLen);
        phase = SnapToSampleStep(NormalizeAngle(ideal), S.CwLen);
      }
      double endCwLen = S.CwLen;
      auto endOfSection = [&] {
        // Reduced by std::remainder to the range -180 .. 180 degrees, relative to the division's
        // own end phase.
        shift = std::remainder(phase - (S.Phase + static_cast<double>(S.Length) * 360.0 / S.CwLen), 360.0);
        playedPhase = phase;
        playedCwLen = endCwLen;
      };
      // The section's first multiple of q. For example, offset 1000 with q 64 gives 1024.
      const uint64_t begin = q == 0 ? offset : (offset + q - 1) / q * q;
      const uint64_t end = offset + S.Length;
      // The section ends before any aligned point, so none of it can repeat.
      if (begin >= end) {
        AddIrregularSubSections(pSubDivision, S.Length, S.IFreq, S.FreqFctr, S.CwLen, phase, S.SectIdx);
        offset += S.Length;
        endOfSection();
        continue;
      }
      const uint64_t chunkLen = end - begin;
      bool found = false;
      double f1 = 1.0, f2 = 1.0, phaseGap = 0.0;
      uint64_t regLen = 0, repeats = 1;
      RatioT iFreq = S.IFreq;
      double tol = maxFreqTol;
      // A factor already set on the section scales the frequency searched. The tolerance left is
      // narrowed so the combined factor stays within maxFreqTol of the section's own frequency.
      if (S.FreqFctr != 1.0) {
        f1 = S.FreqFctr;
        iFreq = S.IFreq * RatioApprox<unsigned long long>(f1, 4294967295u);
        tol = CalcActFreqTol(S.IFreq, f1, maxFreqTol);
      }
      if (useRepeats) {
        found = FindRegularChunkLen(rSclk, chunkLen, iFreq, tol, maxPhaseGap, regLen, repeats, f2, phaseGap);
      }
      const double freqFctr = f1 * f2;
      LibAssert((100.0 - maxFreqTol) / 100.0 <= freqFctr, "(100.0 - maxFreqTol) / 100.0 <= freqFctr");
      LibAssert(freqFctr <= (100.0 + maxFreqTol) / 100.0, "freqFctr <= (100.0 + maxFreqTol) / 100.0");
      const double dev = (freqFctr - 1.0) * 100.0;
      // Keeps the signed deviation in percent; factors 1.002 and 0.997 leave -0.3.
      if (std::fabs(dev) > std::fabs(actFreqTol)) actFreqTol = dev;
      if (std::fabs(phaseGap) > std::fabs(actPhaseGap)) actPhaseGap = phaseGap;

      if (useRepeats && found && repeats > 1) {
        LibAssert(0 < regLen && regLen * repeats <= chunkLen, "0 <regLen && regLen * repeats <= chunkLen");
        LibAssert(0 == regLen % pConstants_->IdlePtsPerSeg(), "0 == regLen % pConstants_->IdlePtsPerSeg()");
        LibAssert(pConstants_->MinSegLen() <= regLen, "pConstants_->MinSegLen() <= regLen");
        LibAssert(regLen <= pConstants_->MaxSegLen(), "regLen <= pConstants_->MaxSegLen()");
        // The cycle length is recomputed from the combined factor, not taken from S.CwLen.
        const double cwLen = static_cast<double>(rSclk) / (static_cast<double>(S.IFreq) * freqFctr);
        LibAssert(pConstants_->MinCwCycleLen() <= cwLen + kSlack,
                  "((pConstants_->MinCwCycleLen()) <= (cwLen) + (1e-07))");
        LibAssert(cwLen <= pConstants_->MaxCwCycleLen() + kSlack,
                  "((cwLen) <= (pConstants_->MaxCwCycleLen()) + (1e-07))");
        const uint64_t head = begin - offset;
        AddIrregularSubSections(pSubDivision, head, S.IFreq, freqFctr, cwLen, phase, S.SectIdx);
        offset += head;
        pSubDivision->push_back(SamplesChunkEx(S.IFreq, freqFctr, regLen, cwLen, phase, repeats, true, S.SectIdx));
        offset += regLen * repeats;
        // The regular chunk is one segment played again, so each repetition starts at the same
        // phase. The phase after the last one is therefore the start phase plus a single regLen.
        phase = NormalizeAngle(phase + static_cast<double>(regLen) * (360.0 / cwLen));
        const uint64_t tail = chunkLen - regLen * repeats;
        AddIrregularSubSections(pSubDivision, tail, S.IFreq, freqFctr, cwLen, phase, S.SectIdx);
        offset += tail;
        endCwLen = cwLen;
        endOfSection();
        continue;
      }
      AddIrregularSubSections(pSubDivision, S.Length, S.IFreq, S.FreqFctr, S.CwLen, phase, S.SectIdx);
      offset += S.Length;
      endOfSection();
    }
    return offset;
  } catch (const std::exception& e) {
    throw std::runtime_error(std::string("err in ") + "FindSubDivision" + ": " + e.what());
  }
}

// Candidate lengths are q x m for m from MinSegLen / q rounded up to min(chunkLen / 2, MaxSegLen)
// / q, so at least two repeats fit. For example, q 32, MinSegLen 384, MaxSegLen 1000 and chunkLen
// 3000 give m from 12 to 31. An exact length at the unchanged frequency is tried first. Otherwise
// each m is scanned for a frequency factor within tolerance, and the one with the smallest phase
// gap is kept.
bool CFreqHop::FindRegularChunkLen(const RatioT& rSclk, uint64_t chunkLen, const RatioT& iFreq, double maxFreqTol,
                                   double maxPhaseGap, uint64_t& regLen, uint64_t& repeats, double& freqFctr,
                                   double& phaseGap) const {
  try {
    LibAssert(0 <= maxFreqTol && 0 <= maxPhaseGap, "0 <= maxFreqTol && 0 <= maxPhaseGap");
    regLen = 0;
    repeats = 0;
    freqFctr = 1.0;
    phaseGap = 0.0;
    // The segment granularity as the search holds it.
    const uint8_t q8 = static_cast<uint8_t>(pConstants_->IdlePtsPerSeg());
    const uint64_t q = q8;
    if (q == 0) return false;
    const uint64_t minSeg = pConstants_->MinSegLen();
    const uint64_t maxSeg = pConstants_->MaxSegLen();
    const uint64_t nMin = (minSeg + q - 1) / q;
    const uint64_t nMax = std::min<uint64_t>(chunkLen / 2, maxSeg) / q;
    if (nMin > nMax) return false;

    // Exact: q x m samples hold whole cycles when m is a multiple of the denominator of
    // the cycles in q samples.
    const RatioT r = RatioT(q) * (iFreq / rSclk);
    const uint64_t den = r.Den();
    const uint64_t k = nMin / den;
    uint64_t exactLen = 0;
    if (k * den == nMin) {
      exactLen = q * nMin;
    } else if (den <= nMax && (k + 1) * den <= nMax) {
      exactLen = (k + 1) * den * q;
    }
    if (exactLen != 0) {
      regLen = exactLen;
      repeats = chunkLen / exactLen;
      return true;
    }
    // Without frequency tolerance or a permitted gap, only the exact length could have worked.
    if (maxFreqTol == 0 && maxPhaseGap == 0) return false;

    const double srcFreq = static_cast<double>(iFreq);
    const double sclk = static_cast<double>(rSclk);
    const double srcCwLen = sclk / srcFreq;
    const double minCw = pConstants_->MinCwCycleLen();
    const double maxCw = pConstants_->MaxCwCycleLen();
    // The factor window is the tolerance, clipped by the carrier frequency bounds and by the
    // minimum and maximum cycle lengths.
    double hiFreq = (1 + maxFreqTol / 100) * srcFreq;
    if (hiFreq > CwIFreqUpperBound()) hiFreq = CwIFreqUpperBound();
    if (sclk / hiFreq < minCw) hiFreq = sclk / minCw;
    const double maxFreqFactor = hiFreq / srcFreq;
    double loFreq = (1 - maxFreqTol / 100) * srcFreq;
    if (loFreq < CwIFreqLowerBound()) loFreq = CwIFreqLowerBound();
    if (sclk / loFreq > maxCw) loFreq = sclk / maxCw;
    const double minFreqFactor = loFreq / srcFreq;
    if (minFreqFactor > maxFreqFactor) return false;

    bool held = false;
    uint64_t heldLen = 0, heldRepeats = 0;
    double heldFctr = 1.0, heldGap = 0.0;
    for (uint64_t m = nMin; m <= nMax; ++m) {
      // A design that has searched this much is pathological: fail it instead of running on.
      if (++chunkSearchSteps_ > chunkSearchLimit_) {
        throw std::runtime_error("the chunk-length search of the design exceeded its work limit");
      }
      const uint64_t len = q * m;
      const double nCyc = static_cast<double>(len) / srcCwLen;
      // Rounds the cycles in len to a whole number. For example, len 384 and srcCwLen 10 give 38.4
      // cycles and f = 38 / 38.4.
      double f = std::floor(nCyc + 0.5) / nCyc;
      if (f < minFreqFactor || f > maxFreqFactor) continue;
      if (!SmoothCwLen(rSclk, iFreq, maxFreqTol, f)) continue;
      const double dstCwLen = srcCwLen / f;
      LibAssert(minFreqFactor <= f + kSlack, "((minFreqFactor) <= (freqFctr) + (1e-07))");
      LibAssert(f <= maxFreqFactor + kSlack, "((freqFctr) <= (maxFreqFactor) + (1e-07))");
      LibAssert(minCw <= dstCwLen + kSlack, "((pConstants_->MinCwCycleLen()) <= (dstCwLen) + (1e-07))");
      LibAssert(dstCwLen <= maxCw + kSlack, "((dstCwLen) <= (pConstants_->MaxCwCycleLen()) + (1e-07))");
      const double a = NormalizeAngle(static_cast<double>(len) * (360.0 / dstCwLen));
      // The signed distance from a whole cycle: a = 350 gives +10, a = 5 gives -5.
      const double gap = a < 180 ? -a : 360 - a;
      if (std::fabs(gap) > maxPhaseGap) continue;
      // Only a strictly smaller gap replaces the held one, so ties keep the shorter length.
      if (!held || std::fabs(gap) < std::fabs(heldGap)) {
        held = true;
        heldLen = len;
        heldRepeats = chunkLen / len;
        heldFctr = f;
        heldGap = gap;
        // No later candidate can beat a gap of 0 strictly.
        if (gap == 0.0) break;
      }
    }
    if (!held) return false;
    regLen = heldLen;
    repeats = heldRepeats;
    freqFctr = heldFctr;
    phaseGap = heldGap;
    return true;
  } catch (const std::exception& e) {
    dprintf(2, "ERR: CFreqHop::%s() (line=%d): %s.\n", "FindRegularChunkLen", __LINE__, e.what());
    // Only the work-limit failure propagates; any other error falls through and reports no regular
    // length.
    if (chunkSearchSteps_ > chunkSearchLimit_) throw;
  } catch (...) {
    dprintf(2, "ERR: CFreqHop::%s() (line=%d): exception.\n", "FindRegularChunkLen", __LINE__);
  }
  regLen = 0;
  repeats = 0;
  freqFctr = 1.0;
  phaseGap = 0.0;
  return false;
}

// Tries to make the adjusted cycle length a multiple of 2, then 4, 8 and so on up to q. At each
// level it picks the floor or ceiling multiple whose factor is nearest 1 and still within every
// bound. The first level where neither candidate is valid ends the search. The factor is written
// only when some level chose a candidate. The result is true if any level was met, including one
// that was already met.
bool CFreqHop::SmoothCwLen(const RatioT& rSclk, const RatioT& iFreq, double maxFreqTol, double& r_freqFctr) const {
  const uint16_t q = static_cast<uint16_t>(pConstants_->IdlePtsPerSeg());
  const double minCwLen = pConstants_->MinCwCycleLen();
  const double maxCwLen = pConstants_->MaxCwCycleLen();
  const double maxFreq = CwIFreqUpperBound();
  const double minFreq = CwIFreqLowerBound();
  const double srcFreq = static_cast<double>(iFreq);
  const double srcCwLen = static_cast<double>(rSclk) / srcFreq;
  const double maxFreqFactor = 1 + maxFreqTol / 100;
  const double minFreqFactor = 1 - maxFreqTol / 100;
  LibAssert(minFreqFactor <= r_freqFctr + kSlack, "((minFreqFactor) <= (r_freqFctr) + (1e-07))");
  LibAssert(r_freqFctr <= maxFreqFactor + kSlack, "((r_freqFctr) <= (maxFreqFactor) + (1e-07))");
  LibAssert(minFreq <= r_freqFctr * srcFreq + kSlack, "((minFreq) <= (r_freqFctr * srcFreq) + (1e-07))");
  LibAssert(r_freqFctr * srcFreq <= maxFreq + kSlack, "((r_freqFctr * srcFreq) <= (maxFreq) + (1e-07))");
  const double dstCwLen = srcCwLen / r_freqFctr;
  LibAssert(minCwLen <= dstCwLen + kSlack, "((minCwLen) <= (dstCwLen) + (1e-07))");
  LibAssert(dstCwLen <= maxCwLen + kSlack, "((dstCwLen) <= (maxCwLen) + (1e-07))");

  bool result = false, chosen = false;
  double bestCwLen = dstCwLen, bestFctr = r_freqFctr;
  auto valid = [&](double x, double fx) {
    return minCwLen <= x && x <= maxCwLen && minFreqFactor <= fx && fx <= maxFreqFactor && minFreq <= srcFreq * fx &&
           srcFreq * fx <= maxFreq;
  };
  for (uint32_t n = 2; n <= q; n *= 2) {
    const double nd = n;
    // Already a multiple at this level: nothing to change here, and the next level is checked.
    if (std::fabs(std::fmod(bestCwLen, nd)) <= kSlack) {
      result = true;
      continue;
    }
    // Candidates are multiples around the original dstCwLen, not around the best found so far.
    const double lo = std::floor(dstCwLen / nd) * nd;
    const double hi = std::ceil(dstCwLen / nd) * nd;
    const double fLo = srcCwLen / lo;
    const double fHi = srcCwLen / hi;
    const bool loOk = valid(lo, fLo);
    const bool hiOk = valid(hi, fHi);
    if (!loOk && !hiOk) break;
    chosen = true;
    if (loOk && hiOk) {
      if (std::fabs(fLo - 1) <= std::fabs(fHi - 1)) {
        bestCwLen = lo;
        bestFctr = fLo;
      } else {
        bestCwLen = hi;
        bestFctr = fHi;
      }
    } else if (loOk) {
      bestCwLen = lo;
      bestFctr = fLo;
    } else {
      bestCwLen = hi;
      bestFctr = fHi;
    }
  }
  if (chosen) {
    result = true;
    r_freqFctr = bestFctr;
  }
  return result;
}

// Cuts len into single-play pieces of at most MaxSegLen. Through the reference, each piece's start
// phase advances the caller's phase by the piece's length in cycles, so the caller gets the phase
// after the span. A len of 0 adds nothing.
void CFreqHop::AddIrregularSubSections(std::vector<SamplesChunkEx>* pSubDivision, uint64_t len, const RatioT& iFreq,
                                       double freqFctr, double cwLen, double& phase, uint32_t sectIdx) const {
  try {
    const uint64_t maxSeg = pConstants_->MaxSegLen();
    while (len > maxSeg) {
      pSubDivision->push_back(SamplesChunkEx(iFreq, freqFctr, maxSeg, cwLen, phase, 1, false, sectIdx));
      len -= maxSeg;
      phase = NormalizeAngle(phase + static_cast<double>(maxSeg) * (360.0 / cwLen));
    }
    if (len != 0) {
      pSubDivision->push_back(SamplesChunkEx(iFreq, freqFctr, len, cwLen, phase, 1, false, sectIdx));
      phase = NormalizeAngle(phase + static_cast<double>(len) * (360.0 / cwLen));
    }
  } catch (const std::exception& e) {
    throw std::runtime_error(std::string("err in ") + "AddIrregularSubSections" + ": " + e.what());
  }
}

// Returns the tolerance in percent still left between the scaled frequency and the nearer edge of
// the original window. For example, iFreq 1000, tolerance 2 and factor 1.01 give edges 1020 and
// 980 around 1010: 1020 / 1010 - 1 is about 0.0099 and 1 - 980 / 1010 is about 0.0297, so the
// result is about 0.99.
double CFreqHop::CalcActFreqTol(RatioT iFreq, double freqFctr, double maxFreqTol) {
  if (freqFctr == 1.0) return maxFreqTol;
  const double v = static_cast<double>(iFreq);
  const double p = v * freqFctr;
  const double hi = (maxFreqTol + 100) * v / 100;
  const double lo = (100 - maxFreqTol) * v / 100;
  return 100 * std::min(std::fabs(hi / p - 1), std::fabs(1 - lo / p));
}

}  // namespace KavorElectronics::WavGen::ModCore
