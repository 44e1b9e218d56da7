#pragma once
// The sweep: one frequency run per segment, repeated without pause. The design puts one
// run into the most points the highest clock allows for ModPeriod; a run that would need
// a clock outside the range is refused.
#include <cstdint>

#include "wavgen/modulation/CSweepChirp.h"

namespace KavorElectronics::WavGen {

class CModSweep : public CSweepChirp {
 public:
  CModSweep() = default;
  CModSweep(const IModulatConsts& consts, ::ILogger* logger) { CModSweep::Init(consts, logger); }
  ~CModSweep() override = default;

  void Init(const IModulatConsts& consts, ::ILogger* logger) override;
  // 40 -> 80 MHz in 10 us with the marker at 60 MHz (the Sweep defaults).
  void ResetInfo() override;
  virtual void CopyInfo(const CModSweep& other) { CopyBaseSweepChirpInfo(other); }
  uint16_t DesignWave(uint16_t actAmplType) override;

  // Frequencies and period raise the design-needed flag; the marker, the spacing and the
  // direction leave it to the generator.
  uint16_t SetStartFreq(double freq) override;
  uint16_t SetStopFreq(double freq) override;
  uint16_t SetModPeriod(double period) override;
  uint16_t SetFreqSpacing(uint16_t spacing) override { return SetRunChoice(freqSpacing_, spacing, false); }
  uint16_t SetFreqDirect(uint16_t direction) override { return SetRunChoice(freqDirect_, direction, false); }
  uint16_t SetMarkedFreq(double freq) override;
  uint16_t SetCwShape(uint16_t shape) override { return SetChoice(cwShape_, shape, 4, false); }
  uint32_t WriteSegmentChunk(SegWrCtx& ctx) override;

 private:
  uint16_t Design();
};

}  // namespace KavorElectronics::WavGen
