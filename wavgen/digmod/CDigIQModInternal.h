#pragma once
// Shared by the I/Q engine's layout files: the one reporting scheme of the builders and
// the validation, and the carrier-cycle choice with a caller's acceptance window.
#include <cstdint>
#include <exception>

#include "firmware/foundation/Log.h"
#include "wavgen/digmod/WorkBudget.h"
#include "wavgen/modulation/IMCConsts.h"

namespace KavorElectronics::WavGen::ModCore::DigIQ {

// Runs a builder's or the validation's body: a standard exception is reported as
// "ERR: CDigIQMod::<name>() (line=N): <text>.\n", any other as "... exception.\n", and the
// result is false. A reached work limit is not the builder's to report: it passes on.
template <class Body>
bool RunReported(const char* name, Body&& body) {
  try {
    return body();
  } catch (const WorkLimitReached&) {
    throw;
  } catch (const std::exception& e) {
    ::dprintf(STDERR_FILENO, "ERR: CDigIQMod::%s() (line=%d): %s.\n", name, __LINE__, e.what());
  } catch (...) {
    ::dprintf(STDERR_FILENO, "ERR: CDigIQMod::%s() (line=%d): exception.\n", name, __LINE__);
  }
  return false;
}

// The limits the carrier-cycle choice reads, taken from the constants once per search.
struct CwLimits {
  explicit CwLimits(const IMCConsts& cc)
      : minSegLen(cc.MinSegLen()),
        maxSegLen(cc.MaxSegLen()),
        ppa(cc.PtsPerAddr()),
        minSclk(cc.MinSclk()),
        maxSclk(cc.MaxSclk()),
        minCwFreq(cc.MinCwFreq()),
        maxCwFreq(cc.MaxCwFreq()) {}
  uint32_t minSegLen, maxSegLen, ppa;
  double minSclk, maxSclk, minCwFreq, maxCwFreq;
};

enum class CwResult {
  False,    // the carrier-cycle choice answers false
  True,     // it answers true; cycle and factor are written
  Skipped,  // no cycle within the caller's window: the candidate cannot be accepted
};

// The carrier-cycle choice of CDigIQMod::CalcCwFreqFactor. With best null the result is
// exactly the choice's. With best (the caller's best relative carrier error so far) only
// cycles whose error can reach best are looked for: Skipped when neither of the two
// candidate cycles can; otherwise the choice's answer, except that where the choice would
// take a cycle whose error exceeds best the answer may name the other one (whose error then
// exceeds best as well), so the caller rejects it either way.
CwResult CwCycleChoice(double sclk, double cwFreq, uint32_t segLen, const CwLimits& cc, uint32_t& cwCycleLen,
                       double& factor, const double* best, WorkBudget* budget);

}  // namespace KavorElectronics::WavGen::ModCore::DigIQ
