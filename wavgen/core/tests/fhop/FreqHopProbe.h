#pragma once
// Test access to the frequency hop engine's state: the stages of a build read members that
// only a design sets (tolerances, bounds, the section list); the probe sets them directly.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "wavgen/core/CFreqHop.h"
#include "wavgen/modulation/tests/ModConstsFixture.h"

namespace KavorElectronics::WavGen::testing {

inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
inline constexpr double kInf = std::numeric_limits<double>::infinity();

class FreqHopProbe : public ModCore::CFreqHop {
 public:
  using CFreqHop::CFreqHop;

  void SetTolerances(double timeTol, double freqTol, double phaseGap) {
    maxTimeTol_ = timeTol;
    maxFreqTol_ = freqTol;
    maxPhaseGap_ = phaseGap;
  }
  void SetMaxPhaseGap(double g) { maxPhaseGap_ = g; }
  void SetChunkSearchLimit(uint64_t n) { chunkSearchLimit_ = n; }
  void SetBuildPassLimit(uint64_t n) { buildPassLimit_ = n; }
  uint64_t ChunkSearchSteps() const { return chunkSearchSteps_; }
  // Sections and bounds as a design sets them, from frequencies in Hz and times in s.
  void SetSections(const std::vector<double>& freqs, const std::vector<double>& times, double timeTol = 0.0) {
    maxTimeTol_ = timeTol;
    InitUDSections(static_cast<uint32_t>(freqs.size()), freqs.data(), times.data());
    FindBounds();
  }
  void SetScript(std::vector<SrcSegment> segs, std::vector<ModCore::SeqStep> steps,
                 std::vector<ModCore::HopMarker> marks, uint64_t totRepeats) {
    srcSegs_ = std::move(segs);
    seqSteps_ = std::move(steps);
    hopMrks_ = std::move(marks);
    totRepeats_ = totRepeats;
  }
  void SetShape(WaveShapeType s) { cwShape_ = s; }
  void SetMarkedSect(uint32_t s) { markedSect_ = s; }
  void SetTotTime(double t) { totTime_ = t; }
  uint32_t MinNDups() const { return minNDups_; }
  uint32_t MaxNDups() const { return maxNDups_; }
  double RSclkLowBound() const { return rSclkLowBound_; }
  double RSclkHighBound() const { return rSclkHighBound_; }
  double MinTFactor() const { return minTFactor_; }
  double MaxTFactor() const { return maxTFactor_; }
  double TotTime() const { return totTime_; }
  double TotCycles() const { return totCycles_; }
  const RatioT& MaxCwIFreq() const { return maxCwIFreq_; }
  const RatioT& MinCwIFreq() const { return minCwIFreq_; }
};

// The text of an exception thrown by f, "" when none.
template <class F>
std::string ThrownText(F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

// Angular distance of two phases in degrees, in [0, 180].
inline double PhaseDistance(double a, double b) {
  double d = std::fmod(std::fabs(a - b), 360.0);
  return d > 180.0 ? 360.0 - d : d;
}

}  // namespace KavorElectronics::WavGen::testing
