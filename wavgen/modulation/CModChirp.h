#pragma once
// The chirp: one frequency run in its segment, played once per period RepeatTime of the
// instrument's repetitive trigger, with an amplitude envelope over the run that rises or
// falls between 2D / (100 + D) and 1 (D = AmDepth: 100 keeps it constant, 0 runs from 0
// to 1), linearly or logarithmically. The design bounds the chirp time to what the
// memory and the clock range allow and writes the bounded time back into ModPeriod.
#include <cstdint>

#include "wavgen/modulation/CSweepChirp.h"

namespace KavorElectronics::WavGen {

class CModChirp : public CSweepChirp {
 public:
  CModChirp() = default;
  CModChirp(const IModulatConsts& consts, ::ILogger* logger) { CModChirp::Init(consts, logger); }
  ~CModChirp() override = default;

  void Init(const IModulatConsts& consts, ::ILogger* logger) override;
  // The Chirp defaults; envelope rising and linear.
  void ResetInfo() override;
  virtual void CopyInfo(const CModChirp& other);
  uint16_t DesignWave(uint16_t actAmplType) override;
  // RepeatTime through the pointer; always true.
  bool IsRepTriggerUsed(double* period) const override;

  // Everything but the marker raises the design-needed flag.
  uint16_t SetStartFreq(double freq) override;
  uint16_t SetStopFreq(double freq) override;
  uint16_t SetModPeriod(double period) override;
  uint16_t SetFreqSpacing(uint16_t spacing) override { return SetRunChoice(freqSpacing_, spacing, true); }
  uint16_t SetFreqDirect(uint16_t direction) override { return SetRunChoice(freqDirect_, direction, true); }
  uint16_t SetMarkedFreq(double freq) override;
  uint16_t SetCwShape(uint16_t shape) override { return SetChoice(cwShape_, shape, 4, false); }
  virtual uint16_t SetRepeatTime(double period);
  virtual uint16_t SetAmDepth(double depth);
  virtual uint16_t SetAmDirect(uint8_t direction) { return SetRunChoice(amDirect_, direction, true); }
  virtual uint16_t SetAmSpacing(uint8_t spacing) { return SetRunChoice(amSpacing_, spacing, true); }
  uint32_t WriteSegmentChunk(SegWrCtx& ctx) override;

  double RepeatTime() const { return repeatTime_; }
  double AmDepth() const { return amDepth_; }
  uint32_t AmDirect() const { return amDirect_; }
  uint32_t AmSpacing() const { return amSpacing_; }

 private:
  uint16_t Design();

  double repeatTime_ = 0.0;
  double amDepth_ = 0.0;
  uint32_t amDirect_ = kUp;
  uint32_t amSpacing_ = kLinear;
};

}  // namespace KavorElectronics::WavGen
