#pragma once
// Frequency modulation: the carrier's instantaneous frequency is N x ActMwFreq() +
// MaxFreqDeviation x m, m the modulating sample. The design fixes the segment to whole
// modulating cycles at the highest sample clock and keeps that clock; each modulating
// cycle of P points holds N whole carrier cycles, N the whole number nearest to
// P x CwFreq / Sclk, so the carrier played is N x Sclk / P (recorded in CwFreqFactor).
//
// The marker sits where the instantaneous frequency reaches MarkedFreq.
#include <cstdint>

#include "wavgen/modulation/CModAmFmBase.h"

namespace KavorElectronics::WavGen {

class CModFm : public CModAmFmBase {
 public:
  CModFm() = default;
  CModFm(const IModulatConsts& consts, ::ILogger* logger) { CModFm::Init(consts, logger); }
  ~CModFm() override = default;

  void Init(const IModulatConsts& consts, ::ILogger* logger) override;
  // Carrier FmDefCwFreq, modulation FmDefMwFreq, deviation FmDefDevFreq, marker
  // FmDefMarkerFreq (the last two 0 without constants).
  void ResetInfo() override;
  virtual void CopyInfo(const CModFm& other);
  uint16_t DesignWave(uint16_t actAmplType) override;

  // FmMinCwFreq..FmMaxCwFreq and FmMinMwFreq..FmMaxMwFreq, raising the flag on a change.
  uint16_t SetCwFreq(double freq) override;
  uint16_t SetMwFreq(double freq) override;
  // FmMinDevFreq..FmMaxDevFreq and FmMinMarkerFreq..FmMaxMarkerFreq; no flag.
  uint16_t SetMaxFreqDeviation(double dev);
  uint16_t SetMarkedFreq(double freq);
  uint16_t SetMwShape(uint16_t shape) override { return SetChoice(mwShape_, shape, 4, false); }
  uint16_t SetCwShape(uint16_t shape) override { return SetChoice(cwShape_, shape, 4, false); }
  uint32_t GetMarkerPos() const override;
  uint32_t WriteSegmentChunk(SegWrCtx& ctx) override;

  double MaxFreqDeviation() const { return maxFreqDeviation_; }
  double MarkedFreq() const { return markedFreq_; }
  // Whole carrier cycles per modulating cycle of the design (0 before the first design).
  uint32_t CwCyclesPerMwCycle() const { return cwCycles_; }

 private:
  uint16_t Design();

  double maxFreqDeviation_ = 0.0;
  double markedFreq_ = 0.0;
  uint32_t cwCycles_ = 0;
};

}  // namespace KavorElectronics::WavGen
