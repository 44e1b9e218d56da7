#pragma once
// Amplitude shift keying: one bit per symbol, each symbol the carrier at the start
// amplitude (bit 0) or the shift amplitude (bit 1) for one symbol period. The wave is
// the amplitude/phase-hop engine's design of the symbol list through a two-level ASK
// map; the marker is stored and answered but the engine marks the first symbol.
#include <cstdint>

#include "wavgen/core/CAPHop.h"
#include "wavgen/modulation/CArbBsk.h"

namespace KavorElectronics::WavGen {

class CArbAsk : public CArbBsk {
 public:
  CArbAsk() = default;
  CArbAsk(const IModulatConsts& consts, ::ILogger* logger) { CArbAsk::Init(consts, logger); }
  ~CArbAsk() override = default;

  void Init(const IModulatConsts& consts, ::ILogger* logger) override;
  // Levels 1.0 and 2.0, rate 1e4, carrier 1 MHz, the ASK tolerances; no built wave.
  void ResetInfo() override;
  uint16_t DesignWave(uint16_t actAmplType) override;
  // Drops the built wave; a design is needed.
  void ClearTempInfo() override;
  bool IsIQModulation() const override { return false; }
  ModScript* GetModScript() override { return &engine_; }
  const ModScript* GetModScript() const override { return &engine_; }
  ModScript* GetIQModSqript(IQAxis) override { return &engine_; }
  const ModScript* GetIQModSqript(IQAxis) const override { return &engine_; }
  // The engine's output amplitude, offset 0, mask 1.
  uint8_t ShouldSetOutputSettings(float* ampl, float* offs) const override;

  uint8_t ModLevel() const override { return 1; }
  uint32_t GetMinSymbolsListLen() const override;
  uint32_t GetMaxSymbolsListLen() const override;
  uint32_t GetDefSymbolsListLen() const override;
  // 117 without constants; 123 outside AskMinSymbolsRate..AskMaxSymbolsRate or not finite.
  uint16_t ValidateSymbolsRate(double rate) const override;
  uint16_t GetSYLDatType() const override { return 13; }  // DDT_ASK_TBL
  // 117 without constants; 123 outside AskMinAmpl..AskMaxAmpl (no tolerance) or not finite.
  uint16_t ValidateSymbolLevel(double level) const override;
  double DefSymbolLevel(BitLevel bit) const override;
  // 117 without constants; 123 outside AskMinCwFreq..AskMaxCwFreq or not finite.
  uint16_t ValidateCwFreq(double freq) const override;

  double GetCwFreq() const { return cwFreq_; }
  uint16_t SetCwFreq(double freq);
  // The first failing check's row: 77 list, 117 constants, 123 rate, levels, carrier or a
  // list longer than AHopMaxDwellTm (10 s).
  uint16_t ValidateASKParams(double rate, double level0, double level1, double cwFreq, const unsigned char* symbols,
                             uint32_t n) const;
  // Also the carrier and the engine; 1 when anything changed.
  uint16_t CopyInfo(const CArbAsk& other);
  // The marked symbol's place in the built script; true when the script uses the
  // sequencer.
  bool GetSyncPos(uint32_t& segment, uint32_t& offset, uint32_t& seqLine) const;

  const ModCore::CAPHop& Engine() const { return engine_; }

 private:
  double cwFreq_ = 0.0;
  ModCore::CAPHop engine_;
};

}  // namespace KavorElectronics::WavGen
