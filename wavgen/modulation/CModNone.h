#pragma once
// The bare carrier (modulation type none): a continuous sine, triangle, square or ramp at
// the carrier frequency. The design looks for a sample clock L x f (L points per carrier
// cycle) and a segment of whole carrier cycles, so the segment loops without a phase step;
// it prefers the longest cycle, that is the highest clock, for which a segment exists.
#include <cstdint>

#include "wavgen/modulation/CModWave.h"

namespace KavorElectronics::WavGen {

class CModNone : public CModWave {
 public:
  CModNone() = default;
  CModNone(const IModulatConsts& consts, ::ILogger* logger) { CModNone::Init(consts, logger); }
  ~CModNone() override = default;

  void Init(const IModulatConsts& consts, ::ILogger* logger) override;
  // The base reset, then the carrier DefCwFreq (0 without constants).
  void ResetInfo() override;
  virtual void CopyInfo(const CModNone& other);
  uint16_t DesignWave(uint16_t actAmplType) override;
  // MinCwFreq..MaxCwFreq; raises the design-needed flag on a change.
  virtual uint16_t SetCwFreq(double freq);
  uint16_t SetCwShape(uint16_t shape) override { return SetChoice(cwShape_, shape, 4, false); }
  // The marker sits on the first point.
  uint32_t GetMarkerPos() const override { return 0; }
  uint32_t WriteSegmentChunk(SegWrCtx& ctx) override;

  double CwFreq() const { return cwFreq_; }

 private:
  uint16_t Design();

  double cwFreq_ = 0.0;
};

}  // namespace KavorElectronics::WavGen
