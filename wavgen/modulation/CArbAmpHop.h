#pragma once
// Amplitude hop: the hop values are carrier amplitudes (0..2) on one carrier frequency of
// its own, played by the amplitude/phase-hop engine with one section per table row (no
// phase table). The phase-gap tolerance is stored and copied but not passed to the
// engine; the marker is stored, checked and answered, the engine marks the first hop.
#include <cstdint>

#include "wavgen/core/CAPHop.h"
#include "wavgen/modulation/CArbHop.h"

namespace KavorElectronics::WavGen {

class CArbAmpHop : public CArbHop {
 public:
  CArbAmpHop() = default;
  CArbAmpHop(const IModulatConsts& consts, ::ILogger* logger) { CArbAmpHop::Init(consts, logger); }
  ~CArbAmpHop() override = default;

  // Tables of types 17 (fixed) and 18 (variable), the engine, then the defaults.
  void Init(const IModulatConsts& consts, ::ILogger* logger) override;
  // Carrier 1 MHz, default tables (2/3, 4/3, 2), variable dwell, 5 us fixed dwell.
  void ResetInfo() override;
  void ClearTempInfo() override;
  ModScript* GetModScript() override { return &engine_; }
  const ModScript* GetModScript() const override { return &engine_; }
  // The engine's output amplitude, offset 0, mask 1.
  uint8_t ShouldSetOutputSettings(float* ampl, float* offs) const override;
  virtual uint16_t CopyInfo(const CArbAmpHop& src);

  // AlmostEqual: 0; ValidateCwFreq's row: 2; else stored, design needed, 1.
  uint16_t SetCwFreq(double freq);
  double GetCwFreq() const { return cwFreq_; }
  // 123 outside AHopMinAmpl..AHopMaxAmpl or not finite (117 without constants).
  uint16_t ValidateAmplitude(double ampl) const;

  bool GetSyncPos(uint32_t& segment, uint32_t& offset, uint32_t& seqLine) const override;
  double NormalizeHopValue(double value) const override;
  uint16_t ValidateHopValue(double value) const override;
  // Also 123 for a table of zero amplitudes only.
  uint16_t ValidateHopRange(double minValue, double maxValue) const override;
  uint16_t ValidateCwFreq(double freq) const override;
  void LoadDefaultParams(dwellMode_t mode) override;
  uint16_t DoBuild(uint32_t n, const double* ampls, const double* dwells) override;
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

  const ModCore::CAPHop& Engine() const { return engine_; }

 private:
  double cwFreq_ = 0.0;
  ModCore::CAPHop engine_;
};

}  // namespace KavorElectronics::WavGen
