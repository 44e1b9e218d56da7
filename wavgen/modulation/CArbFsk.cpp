/*
 * FSK modulation built on CArbBsk's keyed two-level design, where the two symbol levels are
 * carrier frequencies: bit 0 uses the start frequency and bit 1 the shift frequency. DesignWave
 * hands RunKeyedDesign two steps. The check step runs ValidateFSKParams. The build step turns each
 * symbol into one frequency-hop section lasting one symbol period and passes them to the CFreqHop
 * engine. Init must run first so that pConstants_ is set before ResetInfo loads the FSK defaults.
 * Without constants, the validators answer kAssertionFailed and the list lengths fall back to the
 * fixed 2, 256 and 8.
 */
#include "wavgen/modulation/CArbFsk.h"

#include <cmath>
#include <vector>

#include "firmware/foundation/FloatCompare.h"
#include "wavgen/core/RetCode.h"
#include "wavgen/modulation/KeModRetCodeToErrNum.h"
#include "wavgen/modulation/ModErrRows.h"

namespace KavorElectronics::WavGen {

namespace {
// A list lasts n / rate seconds, so 256 symbols at 20 symbols per second last 12.8 s and are
// refused with kIllegalArgument.
constexpr double kMaxListTime = 10.0;  // seconds
}  // namespace

// The base goes first so the constants pointer is in place when the engine is set up and ResetInfo
// reads the FSK defaults.
void CArbFsk::Init(const IModulatConsts& consts, ::ILogger* logger) {
  CArbBsk::Init(consts, logger);
  engine_.Init(consts, logger);
  ResetInfo();
}

void CArbFsk::ResetInfo() {
  CArbBsk::ResetInfo();
  // Without constants, the tolerances and rate keep whatever the base reset left.
  if (pConstants_ != nullptr) {
    maxRateTol_ = pConstants_->FskDefRateTol();
    maxFreqTol_ = pConstants_->FskDefFreqTol();
    maxPhaseGap_ = pConstants_->FskDefPhaseGapTol();
    symbolsRate_ = pConstants_->FskDefSymbolsRate();
  }
  // Drops the engine's built wave, so the next DesignWave builds from scratch.
  ClearTempInfo();
}

void CArbFsk::ClearTempInfo() {
  engine_.ResetInfo();
  designNeeded_ = true;
}

uint8_t CArbFsk::ShouldSetOutputSettings(float* ampl, float* offs) const {
  // The engine's answer is narrowed to a byte.
  return static_cast<uint8_t>(engine_.ShouldSetOutputSettings(ampl, offs));
}

uint32_t CArbFsk::GetMinSymbolsListLen() const { return pConstants_ ? pConstants_->FskMinTblLen() : 2; }
uint32_t CArbFsk::GetMaxSymbolsListLen() const { return pConstants_ ? pConstants_->FskMaxTblLen() : 256; }
uint32_t CArbFsk::GetDefSymbolsListLen() const { return pConstants_ ? pConstants_->FskDefTblLen() : 8; }

uint16_t CArbFsk::ValidateSymbolsRate(double rate) const {
  if (pConstants_ == nullptr) return ModRow::kAssertionFailed;
  if (!std::isfinite(rate) ||
      !BetweenOrAlmostEqual(pConstants_->FskMinSymbolsRate(), rate, pConstants_->FskMaxSymbolsRate())) {
    return ModRow::kIllegalArgument;
  }
  return ModRow::kOk;
}

uint16_t CArbFsk::ValidateCwFreq(double freq) const {
  if (pConstants_ == nullptr) return ModRow::kAssertionFailed;
  if (!std::isfinite(freq) || !BetweenOrAlmostEqual(pConstants_->FskMinCwFreq(), freq, pConstants_->FskMaxCwFreq())) {
    return ModRow::kIllegalArgument;
  }
  return ModRow::kOk;
}

// The level is first mapped by the constants' NormalizeHopFreq, then checked against the CW
// frequency range like any frequency.
uint16_t CArbFsk::ValidateSymbolLevel(double level) const {
  if (pConstants_ == nullptr) return ModRow::kAssertionFailed;
  return ValidateCwFreq(pConstants_->NormalizeHopFreq(level));
}

double CArbFsk::DefSymbolLevel(BitLevel bit) const {
  if (pConstants_ == nullptr) return 0.0;
  return bit == BIT_1 ? pConstants_->FskDefShiftCwFreq() : pConstants_->FskDefStartCwFreq();
}

uint16_t CArbFsk::ValidateFSKParams(double rate, double f0, double f1, const unsigned char* symbols,
                                    uint32_t n) const {
  // The list is checked before the constants, so a bad list reports kIllegalTable even on an
  // uninitialised object; the bounds here are the fixed 2 and 256.
  if ((symbols == nullptr && n > 0) || n < 2 || n > 256) return ModRow::kIllegalTable;
  if (pConstants_ == nullptr) return ModRow::kAssertionFailed;
  // Rate, then bit-0 level, then bit-1 level; the first non-kOk row is returned unchanged.
  for (uint16_t row : {ValidateSymbolsRate(rate), ValidateSymbolLevel(f0), ValidateSymbolLevel(f1)}) {
    if (row != ModRow::kOk) return row;
  }
  const double period = 1.0 / rate;
  if (n * period > kMaxListTime) return ModRow::kIllegalArgument;
  std::vector<double> freqs(n);
  for (uint32_t i = 0; i < n; ++i) {
    // A symbol byte above 1 rejects the whole list, even partway through filling freqs.
    if (symbols[i] > 1) return ModRow::kIllegalTable;
    freqs[i] = NormalizeSymbolLevel(symbols[i] == 1 ? f1 : f0);
  }
  // The engine judges the whole per-symbol frequency sequence; any engine failure is reported as
  // kSettingsConflict.
  if (!ModCore::RetCode::IsOk(engine_.ValidateFreqsRatio(freqs.data(), n))) return ModRow::kSettingsConflict;
  return ModRow::kOk;
}

// The amplitude type argument is not used.
uint16_t CArbFsk::DesignWave(uint16_t) {
  return RunKeyedDesign(
      "CArbFsk",
      [&] {
        return ValidateFSKParams(symbolsRate_, symbolLevels[BIT_0], symbolLevels[BIT_1], symbolsList_.get(),
                                 symbolsListLen_);
      },
      [&] {
        const double period = 1.0 / symbolsRate_;
        const double f0 = NormalizeSymbolLevel(symbolLevels[BIT_0]);
        const double f1 = NormalizeSymbolLevel(symbolLevels[BIT_1]);
        // Every section gets the same dwell of one period, e.g. 1e-4 s at the default rate of 1e4.
        std::vector<double> freqs(symbolsListLen_), dwells(symbolsListLen_, period);
        for (uint32_t i = 0; i < symbolsListLen_; ++i) freqs[i] = symbolsList_[i] == 1 ? f1 : f0;
        // The float tolerances are widened to double; the engine's return code is mapped into this
        // module's error numbers.
        return KeModRetCodeToErrNum(engine_.BuildWave(symbolsListLen_, freqs.data(), dwells.data(),
                                                      static_cast<double>(GetMaxDwTmTol()),
                                                      static_cast<double>(GetMaxFreqTol()),
                                                      static_cast<double>(GetMaxPhaseGap())));
      });
}

uint16_t CArbFsk::CopyInfo(const CArbFsk& other) {
  // Self-copy reports no change.
  if (&other == this) return 0;
  uint16_t rc = CopyArbBskInfo(other);
  // An engine difference turns a "no change" from the base copy into 1; a base error code is kept.
  if (rc == 0 && !engine_.IsEqual(other.engine_)) rc = 1;
  engine_.Copy(other.engine_);
  return rc;
}

bool CArbFsk::GetSyncPos(uint32_t& segment, uint32_t& offset, uint32_t& seqLine) const {
  // When the engine has no marker information, all three outputs are zeroed; the return value
  // depends only on sequencer use.
  if (!engine_.GetMarkerInfo(&seqLine, nullptr, &segment, &offset)) segment = offset = seqLine = 0;
  return engine_.IsSequencerUsed();
}

}  // namespace KavorElectronics::WavGen
