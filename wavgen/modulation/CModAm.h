#pragma once
// Amplitude modulation: the carrier's envelope follows the modulating wave,
// e = 1 - d (1 - m) / 2 with d = ModDepth / 100 (1 at the modulating peak, 1 - d at the
// trough, -1 at the trough with 200 %).
//
// The design fixes the segment to whole modulating cycles at the highest sample clock,
// then chooses the clock n x CwFreq so that a carrier cycle has n whole points (a
// multiple of 4, or 2, when the segment length is one). The carrier stays exact; the
// modulating frequency played is Sclk / P (P points per modulating cycle), recorded in
// MwFreqFactor. The carrier restarts at phase 0 at each segment start.
#include <cstdint>

#include "wavgen/modulation/CModAmFmBase.h"

namespace KavorElectronics::WavGen {

class CModAm : public CModAmFmBase {
 public:
  CModAm() = default;
  CModAm(const IModulatConsts& consts, ::ILogger* logger) { CModAm::Init(consts, logger); }
  ~CModAm() override = default;

  void Init(const IModulatConsts& consts, ::ILogger* logger) override;
  // Carrier AmDefCwFreq, modulation AmDefMwFreq, depth AmDefDepth (0 without constants).
  void ResetInfo() override;
  virtual void CopyInfo(const CModAm& other);
  uint16_t DesignWave(uint16_t actAmplType) override;

  // AmMinCwFreq..AmMaxCwFreq and AmMinMwFreq..AmMaxMwFreq, raising the flag on a change.
  uint16_t SetCwFreq(double freq) override;
  uint16_t SetMwFreq(double freq) override;
  // AmMinDepth..AmMaxDepth percent; the flag is left to the generator.
  uint16_t SetModDepth(double depth);
  uint16_t SetMwShape(uint16_t shape) override { return SetChoice(mwShape_, shape, 4, false); }
  uint16_t SetCwShape(uint16_t shape) override { return SetChoice(cwShape_, shape, 4, false); }
  uint32_t GetMarkerPos() const override { return 0; }
  uint32_t WriteSegmentChunk(SegWrCtx& ctx) override;

  double ModDepth() const { return modDepth_; }

 private:
  uint16_t Design();

  double modDepth_ = 0.0;
};

}  // namespace KavorElectronics::WavGen
