// Where each section pass lies in the virtual buffer and with which carrier phase, and the
// re-timing of the last carrier cycle that closes the loop seam.
#include <cmath>
#include <stdexcept>
#include <string>

#include "wavgen/core/CFreqHop.h"
#include "wavgen/core/FreqHopNumeric.h"
#include "wavgen/core/LibAssert.h"

namespace KavorElectronics::WavGen::ModCore {

// Lays the sections, nDups times over with their time and frequency factors applied, back to back
// into a buffer of vBuffLen samples. Each section gets a chunk whose carrier phase continues the
// cycles before it. The buffer must end exactly full, or the final check throws.
void CFreqHop::FindVBuffSections(const std::vector<TimeFreqPair>* pUDSects, const std::vector<double>* pTFctrs,
                                 const std::vector<double>* pFFctrs, uint32_t nDups, uint64_t vBuffLen,
                                 const RatioT& rSclk, std::vector<SamplesChunk>* pSections) const {
  try {
    LibAssert(nullptr != pUDSects && nullptr != pTFctrs && nullptr != pFFctrs && nullptr != pSections,
              "__null != pUDSects && __null != pTFctrs && __null != pFFctrs && __null != pSections");
    LibAssert(0 < nDups && pUDSects->size() == pTFctrs->size() && pTFctrs->size() == pFFctrs->size(),
              "0 < nDups && pUDSects->size() == pTFctrs->size() && pTFctrs->size() == pFFctrs->size()");
    const double sclk = static_cast<double>(rSclk);
    LibAssert(RSclkLowerBound() <= sclk, "RSclkLowerBound() <= (long double)rSclk");
    LibAssert(sclk <= RSclkUpperBound(), "(long double)rSclk <= RSclkUpperBound()");
    LibAssert(pConstants_->MinSegLen() <= vBuffLen, "pConstants_->MinSegLen() <= vBuffLen");
    LibAssert(0 == vBuffLen % pConstants_->IdlePtsPerSeg(), "0 == vBuffLen % pConstants_->IdlePtsPerSeg()");
    LibAssert(nullptr != pSections, "__null != pSections");

    pSections->clear();
    if (pUDSects->empty()) return;
    // tAcc is the exact, fractional sample time where the next section starts, and phaseAcc counts
    // the carrier cycles elapsed until then.
    uint64_t iNextSample = 0;
    double tAcc = 0.0;
    double phaseAcc = 0.0;
    for (uint32_t d = 0; d < nDups && iNextSample < vBuffLen; ++d) {
      for (uint32_t i = 0; i < pUDSects->size() && iNextSample < vBuffLen; ++i) {
        const TimeFreqPair& sect = (*pUDSects)[i];
        const double dt = (*pTFctrs)[i] * sect.Time;
        const double dS = sclk * dt;
        const uint64_t start = iNextSample;
        // With sclk x dt = 10.5 from a tAcc of 0, the section takes samples 0 to 10, and the next
        // section starts at 11 with a LeadIn of 0.5.
        iNextSample = FreqHopNumeric::ToU64(std::floor(tAcc + dS)) + 1;
        if (iNextSample > vBuffLen) iNextSample = vBuffLen;
        const double f = static_cast<double>(sect.IFreq) * (*pFFctrs)[i];
        const double cycles = dt * f;
        const double cwLen = sclk / f;
        const double ph = NormalizeAngle(((static_cast<double>(start) - tAcc) / cwLen + phaseAcc) * 360.0);
        double startPhase;
        // Under 2.5 samples per cycle the phase goes to a peak, 90 or 270. Otherwise it snaps to
        // the nearest one-sample step, so with a cwLen of 8 a phase of 100 becomes 90.
        if (cwLen <= 2.5) {
          startPhase = ph <= 180.0 ? 90.0 : 270.0;
        } else {
          const double step = 360.0 / cwLen;
          startPhase = std::floor(ph / step + 0.5) * step;
        }
        // The rounding, in cycles, is carried into phaseAcc so that later sections follow the
        // phase actually used. It is taken before normalizing, so a rounding up to 360 counts as a
        // small advance.
        const double phErr = (startPhase - ph) / 360.0;
        startPhase = NormalizeAngle(startPhase);
        // A section too short to reach a new sample adds no chunk, but it still advances the
        // accumulators.
        if (iNextSample > start) {
          pSections->push_back(SamplesChunk(sect.IFreq, (*pFFctrs)[i], iNextSample - start, cwLen, startPhase, i));
          pSections->back().LeadIn = static_cast<double>(start) - tAcc;
        }
        phaseAcc += cycles + phErr;
        tAcc += dS;
      }
    }
    LibAssert(iNextSample == vBuffLen, "iNextSample == vBuffLen");
  } catch (const std::exception& e) {
    throw std::runtime_error(std::string("err in ") + "FindVBuffSections" + ": " + e.what());
  }
}

// When the last chunk ends more than maxPhaseGap_ from a whole cycle, its last carrier cycle is
// re-timed so that the loop seam lands on a whole cycle. A new cycle length outside the
// MinCwCycleLen to MaxCwCycleLen range leaves the chunk as it is.
void CFreqHop::SmoothPhaseGap(std::vector<SamplesChunkEx>* pSections) const {
  try {
    LibAssert(nullptr != pSections, "__null != pSections");
    if (pSections->empty()) return;
    SamplesChunkEx* L = &pSections->back();
    const double endPhase = NormalizeAngle(L->Phase + static_cast<double>(L->Length) * 360.0 / L->CwLen);
    if (std::min(endPhase, 360.0 - endPhase) <= maxPhaseGap_) return;
    // Only the final repetition of a repeating regular chunk is re-timed; it is split off as a
    // chunk of its own.
    if (L->IsRegular && L->Repeats > 1) {
      SamplesChunkEx last = *L;
      last.Repeats = 1;
      L->Repeats -= 1;
      pSections->push_back(last);
      // push_back may reallocate, so L is taken again.
      L = &pSections->back();
    }
    // An end at 30 degrees gives -1/12 cycle; an end at 300 gives +1/6.
    const double dCyc = 360.0 - endPhase >= endPhase ? -endPhase / 360.0 : (360.0 - endPhase) / 360.0;
    const double minCw = pConstants_->MinCwCycleLen();
    const double maxCw = pConstants_->MaxCwCycleLen();
    if (static_cast<double>(L->Length) > L->CwLen) {
      // A CwLen of 10 and a dCyc of -1/12 give the last 10 samples a cycle of 10 / (1 - 1/12) ≈
      // 10.91.
      const uint64_t nC = FreqHopNumeric::ToU64(std::floor(L->CwLen));
      // The last nC samples hold nC / CwLen cycles (one cycle only for a whole CwLen); they
      // are to hold dCyc cycles more.
      const double newCwLen = static_cast<double>(nC) / (static_cast<double>(nC) / L->CwLen + dCyc);
      if (!(minCw <= newCwLen && newCwLen <= maxCw && nC != 0 && nC < L->Length)) return;
      // This is the end phase stepped back by nC samples, written as a forward step so it stays
      // non-negative.
      const double ph2 = NormalizeAngle((L->CwLen - static_cast<double>(nC)) * 360.0 / L->CwLen + endPhase);
      L->Length -= nC;
      const SamplesChunkEx piece(L->IFreq, L->CwLen / newCwLen, nC, newCwLen, ph2, 1, L->IsRegular, L->SectIdx);
      pSections->push_back(piece);
    } else {
      // Under one cycle the whole chunk is re-timed: from 90 degrees over 6 samples, the 270
      // degrees left need a cycle of 8.
      const double need = NormalizeAngle(360.0 - L->Phase);
      const double newCwLen = static_cast<double>(L->Length) * 360.0 / need;
      if (minCw <= newCwLen && newCwLen <= maxCw) L->CwLen = newCwLen;
    }
  } catch (const std::exception& e) {
    throw std::runtime_error(std::string("err in ") + "SmoothPhaseGap" + ": " + e.what());
  }
}

}  // namespace KavorElectronics::WavGen::ModCore
