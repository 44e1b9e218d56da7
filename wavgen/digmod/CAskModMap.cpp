/*
 * Builds a two-point amplitude-shift-keying map. SetAmplitudes scales both amplitudes by the
 * larger magnitude and places the two points on the real axis. MapBuild::PlacePoint then fills the
 * level list and symbol index map, and the results replace the members only after both points are
 * built. The constructors start from points at 0 and 1 with reference 1, and GetAmplitudes reads
 * back both magnitudes and the reference.
 */
#include "wavgen/digmod/CAskModMap.h"

#include <cmath>

#include "wavgen/core/LibAssert.h"
#include "wavgen/digmod/ModMapBuild.h"

namespace KavorElectronics::WavGen::ModCore {

CAskModMap::CAskModMap(::ILogger* logger) : IDigModMap(logger) { CAskModMap::ResetInfo(); }

CAskModMap::CAskModMap(double ampl0, double ampl1, ::ILogger* logger) : IDigModMap(logger) {
  CAskModMap::ResetInfo();
  SetAmplitudes(ampl0, ampl1);
}

// The copy gets no logger; only the map data is copied.
CAskModMap::CAskModMap(const CAskModMap& other) : IDigModMap(nullptr) { CopyInfo(other); }

void CAskModMap::ResetInfo() {
  constell_ = {ConstellPoint(0.0, 0.0), ConstellPoint(1.0, 0.0)};
  refAmpl_ = 1.0;
  iqLevels_ = {0.0, 1.0};
  idxMap_ = {SymbolIdx(0, 0, 0), SymbolIdx(1, 1, 0)};
}

void CAskModMap::CopyInfo(const CAskModMap& other) {
  if (&other == this) return;
  refAmpl_ = other.refAmpl_;
  constell_ = other.constell_;
  idxMap_ = other.idxMap_;
  iqLevels_ = other.iqLevels_;
}

void CAskModMap::SetAmplitudes(double ampl0, double ampl1) {
  const double a0 = std::fabs(ampl0), a1 = std::fabs(ampl1);
  double ref = a1 > a0 ? a1 : a0;  // |ampl0| when equal or when either is not a number
  // Two zero amplitudes would divide by zero, so the reference falls back to 1; amplitudes 2 and 4
  // give reference 4 and points 0.5 and 1.0.
  if (ref == 0.0) ref = 1.0;
  std::vector<ConstellPoint> constell = {ConstellPoint(ampl0 / ref, 0.0), ConstellPoint(ampl1 / ref, 0.0)};
  LibAssert(0.0 <= constell[0].Magnitude && 0.0 <= constell[1].Magnitude,
            "0.0 <= constell_[0].Magnitude && 0.0 <= constell_[1].Magnitude");
  LibAssert(0.0 == constell[0].Argument || 180.0 == constell[0].Argument,
            "0.0 == constell_[0].Argument || 180.0 == constell_[0].Argument");
  LibAssert(0.0 == constell[1].Argument || 180.0 == constell[1].Argument,
            "0.0 == constell_[1].Argument || 180.0 == constell_[1].Argument");

  std::array<SymbolIdx, 2> idxMap{};
  std::vector<double> levels;
  for (uint32_t i = 0; i < 2; ++i) {
    const ConstellPoint p = constell[i];
    // No trigonometry: the level is the signed amplitude.
    const double iValue = p.Argument == 180.0 ? -p.Magnitude : p.Magnitude;
    MapBuild::PlacePoint(constell, i, p, iValue, 0.0, levels, idxMap[i]);
  }
  // Members are assigned only after both points are placed from local copies.
  refAmpl_ = ref;
  constell_ = std::move(constell);
  idxMap_ = idxMap;
  iqLevels_ = std::move(levels);
}

void CAskModMap::GetAmplitudes(double& ampl0, double& ampl1, double& refAmpl) const {
  // Masking with 1 keeps the index within the two constellation points.
  ampl0 = constell_[idxMap_[0].ConstellId & 1u].Magnitude;
  ampl1 = constell_[idxMap_[1].ConstellId & 1u].Magnitude;
  refAmpl = refAmpl_;
}

}  // namespace KavorElectronics::WavGen::ModCore
