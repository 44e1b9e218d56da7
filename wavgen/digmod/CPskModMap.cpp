/*
 * Keeps a two-point phase map. Each new set of points, levels and index entries is built in locals
 * and committed together.
 */
#include "wavgen/digmod/CPskModMap.h"

#include <cmath>

#include "wavgen/core/LibAssert.h"
#include "wavgen/digmod/ModMapBuild.h"

namespace KavorElectronics::WavGen::ModCore {

CPskModMap::CPskModMap(::ILogger* logger) : IDigModMap(logger) { CPskModMap::ResetInfo(); }

CPskModMap::CPskModMap(double phase0, double phase1, ::ILogger* logger) : IDigModMap(logger) {
  CPskModMap::ResetInfo();
  SetPhases(phase0, phase1);
}

// The logger comes from other through CopyInfo rather than the null passed here.
CPskModMap::CPskModMap(const CPskModMap& other) : IDigModMap(nullptr) { CopyInfo(other); }

void CPskModMap::ResetInfo() {
  constell_ = {ConstellPoint(1.0, 0.0), ConstellPoint(1.0, 180.0)};
  iqLevels_ = {0.0, 1.0, -1.0};
  idxMap_ = {SymbolIdx(0, 1, 0), SymbolIdx(1, 2, 0)};
}

void CPskModMap::CopyInfo(const CPskModMap& other) {
  if (&other == this) return;
  constell_ = other.constell_;
  idxMap_ = other.idxMap_;
  iqLevels_ = other.iqLevels_;
  pLogger_ = other.pLogger_;
}

void CPskModMap::SetPhases(double phase0, double phase1) {
  LibAssert(std::isfinite(phase0) && std::isfinite(phase1), "Is_Finite(phase0) && Is_Finite(phase1)");
  // Magnitudes are fixed at 1, so the constant refAmpl_ still holds whatever phases are given.
  std::vector<ConstellPoint> constell = {ConstellPoint(1.0, phase0), ConstellPoint(1.0, phase1)};
  std::array<SymbolIdx, 2> idxMap{};
  std::vector<double> levels;
  for (uint32_t i = 0; i < 2; ++i) {
    const ConstellPoint p = constell[i];
    MapBuild::PlacePoint(constell, i, p, MapBuild::InPhase(p), MapBuild::Quadrature(p), levels, idxMap[i]);
  }
  constell_ = std::move(constell);
  idxMap_ = idxMap;
  iqLevels_ = std::move(levels);
}

void CPskModMap::GetPhases(double& phase0, double& phase1) const {
  // ConstellId is masked to bit 0, so the read stays inside the two points.
  phase0 = constell_[idxMap_[0].ConstellId & 1u].Argument;
  phase1 = constell_[idxMap_[1].ConstellId & 1u].Argument;
}

}  // namespace KavorElectronics::WavGen::ModCore
