#pragma once
// Frequency hop: the hop values are carrier frequencies (Hz), played one after the other
// for their dwell times by the frequency-hop engine, one section per table row. The
// marker is stored, checked and answered; the engine marks the first hop. The carrier
// shape id is stored only (the engine draws a sine).
#include <cstdint>

#include "wavgen/core/CFreqHop.h"
#include "wavgen/modulation/CArbHop.h"

namespace KavorElectronics::WavGen {

class CArbFreqHop : public CArbHop {
 public:
  CArbFreqHop() = default;
  CArbFreqHop(const IModulatConsts& consts, ::ILogger* logger) { CArbFreqHop::Init(consts, logger); }
  ~CArbFreqHop() override = default;

  // Tables of types 15 (fixed) and 16 (variable), the engine, then the defaults.
  void Init(const IModulatConsts& consts, ::ILogger* logger) override;
  // Default tables (1, 2, 3 MHz), variable dwell, 5 us fixed dwell, default tolerances.
  void ResetInfo() override;
  void ClearTempInfo() override;
  ModScript* GetModScript() override { return &engine_; }
  const ModScript* GetModScript() const override { return &engine_; }
  // 0 to both, mask 0.
  uint8_t ShouldSetOutputSettings(float* ampl, float* offs) const override;
  virtual uint16_t CopyInfo(const CArbFreqHop& src);

  bool GetSyncPos(uint32_t& segment, uint32_t& offset, uint32_t& seqLine) const override;
  double NormalizeHopValue(double value) const override;
  uint16_t ValidateHopValue(double value) const override;
  uint16_t ValidateHopRange(double minValue, double maxValue) const override;
  // 117 without constants; 123 outside FHopMinCwFreq..FHopMaxCwFreq or not finite.
  uint16_t ValidateCwFreq(double freq) const override;
  void LoadDefaultParams(dwellMode_t mode) override;
  // The table checks, then the engine's frequency-ratio test (80).
  uint16_t ValidateVarHopParams(const void* rows, uint32_t n, bool tableOnly, bool native) const override;
  uint16_t ValidateFixedHopParams(const void* values, uint32_t n, bool tableOnly, bool native) const override;
  uint16_t DoBuild(uint32_t n, const double* freqs, const double* dwells) override;
  uint16_t LoadDemoVarHopTbl(double (*rows)[2], uint32_t capacity, uint32_t& n) override;
  uint16_t LoadDemoFixHopTbl(double* values, uint32_t capacity, uint32_t& n) override;
  uint32_t MaxHopTableLen(dwellMode_t) const override;
  uint32_t MinHopTableLen(dwellMode_t) const override;
  uint32_t DefHopTableLen(dwellMode_t) const override;
  double MaxHopDwellTime(dwellMode_t) const override;
  double MinHopDwellTime(dwellMode_t) const override;
  double DefHopDwellTime(dwellMode_t) const override;
  double MaxHopValue(dwellMode_t) const override;
  double MinHopValue(dwellMode_t) const override;
  double DefHopValue(dwellMode_t) const override;

  const ModCore::CFreqHop& Engine() const { return engine_; }

 private:
  uint16_t RatioCheck(const void* data, uint32_t n, uint32_t cols, bool native) const;

  ModCore::CFreqHop engine_;
};

}  // namespace KavorElectronics::WavGen
