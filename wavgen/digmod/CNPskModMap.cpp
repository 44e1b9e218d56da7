/*
 * Turns a phase list into unit-magnitude points and hands them to the generic map build, which
 * pads the table to a power of two.
 */
#include "wavgen/digmod/CNPskModMap.h"

#include <cmath>
#include <vector>

#include "wavgen/core/LibAssert.h"

namespace KavorElectronics::WavGen::ModCore {

CNPskModMap::CNPskModMap(const double* phases, uint32_t numPhases, ::ILogger* logger)
    : CGenericModMap(logger) {
  SetPhases(phases, numPhases);
}

void CNPskModMap::SetPhases(const double* phases, uint32_t numPhases) {
  LibAssert(0 == numPhases || phases != nullptr, "0 == numPhases || __null != phases");
  if (phases == nullptr || numPhases == 0) {
    ResetInfo();
    return;
  }
  LibAssert(numPhases <= kMaxSymbols, "256 >= numPhases");
  std::vector<ConstellPoint> points;
  points.reserve(numPhases);
  for (uint32_t i = 0; i < numPhases; ++i) {
    LibAssert(std::isfinite(phases[i]), "Is_Finite(phases[i])");
    points.emplace_back(1.0, phases[i]);
  }
  Init(points.data(), numPhases);
}

// numPhases is the padded table size, e.g. 3 phases give 4, so the phases buffer must hold that
// many entries.
void CNPskModMap::GetPhases(double* phases, uint32_t& numPhases) const {
  numPhases = NumOfSymbols();
  if (phases == nullptr) return;
  for (uint32_t i = 0; i < numPhases; ++i) phases[i] = constell_[i].Argument;
}

}  // namespace KavorElectronics::WavGen::ModCore
