#pragma once
// Frequency shift keying: the two levels are carrier frequencies (the start frequency for
// bit 0, which the generator sets to its carrier before each design, and the shift
// frequency for bit 1). Each symbol is one frequency-hop section of one symbol period;
// the frequency-hop engine groups equal neighbours itself. The marker is stored and
// answered but the engine marks the first symbol.
#include <cstdint>

#include "wavgen/core/CFreqHop.h"
#include "wavgen/modulation/CArbBsk.h"

namespace KavorElectronics::WavGen {

class CArbFsk : public CArbBsk {
 public:
  CArbFsk() = default;
  CArbFsk(const IModulatConsts& consts, ::ILogger* logger) { CArbFsk::Init(consts, logger); }
  ~CArbFsk() override = default;

  void Init(const IModulatConsts& consts, ::ILogger* logger) override;
  // Levels 1 MHz and 2 MHz, rate 1e4, the FSK tolerances; no built wave.
  void ResetInfo() override;
  uint16_t DesignWave(uint16_t actAmplType) override;
  void ClearTempInfo() override;
  bool IsIQModulation() const override { return false; }
  ModScript* GetModScript() override { return &engine_; }
  const ModScript* GetModScript() const override { return &engine_; }
  ModScript* GetIQModSqript(IQAxis) override { return &engine_; }
  const ModScript* GetIQModSqript(IQAxis) const override { return &engine_; }
  // 0 written to both, mask 0.
  uint8_t ShouldSetOutputSettings(float* ampl, float* offs) const override;

  uint8_t ModLevel() const override { return 1; }
  uint32_t GetMinSymbolsListLen() const override;
  uint32_t GetMaxSymbolsListLen() const override;
  uint32_t GetDefSymbolsListLen() const override;
  uint16_t ValidateSymbolsRate(double rate) const override;
  uint16_t GetSYLDatType() const override { return 14; }  // DDT_FSK_TBL
  // ValidateCwFreq of the normalised frequency.
  uint16_t ValidateSymbolLevel(double level) const override;
  double DefSymbolLevel(BitLevel bit) const override;
  // 117 without constants; 123 outside FskMinCwFreq..FskMaxCwFreq or not finite.
  uint16_t ValidateCwFreq(double freq) const override;

  // The first failing check's row: 77 list or a symbol other than 0 and 1, 117
  // constants, 123 rate, levels or a list longer than 10 s, 80 a frequency pair the
  // engine cannot lay out.
  uint16_t ValidateFSKParams(double rate, double f0, double f1, const unsigned char* symbols, uint32_t n) const;
  uint16_t CopyInfo(const CArbFsk& other);
  bool GetSyncPos(uint32_t& segment, uint32_t& offset, uint32_t& seqLine) const;

  const ModCore::CFreqHop& Engine() const { return engine_; }

 private:
  ModCore::CFreqHop engine_;
};

}  // namespace KavorElectronics::WavGen
