/*
 * Implements amplitude shift keying on the two-level base. The object owns a carrier frequency and
 * a CAPHop engine. Init initializes the base and the engine, then runs ResetInfo for the Ask
 * defaults. DesignWave hands RunKeyedDesign two lambdas: ValidateASKParams over the current rate,
 * levels, carrier and symbol list, and a build through the engine with an ASK map of the two
 * normalized levels. Changing the carrier or a level calls ClearTempInfo, which resets the engine
 * so a new design is needed. CopyInfo and GetSyncPos work on the carrier and the engine state.
 */
#include "wavgen/modulation/CArbAsk.h"

#include <cmath>

#include "firmware/foundation/FloatCompare.h"
#include "wavgen/digmod/CAskModMap.h"
#include "wavgen/modulation/KeModRetCodeToErrNum.h"
#include "wavgen/modulation/ModErrRows.h"

namespace KavorElectronics::WavGen {

void CArbAsk::Init(const IModulatConsts& consts, ::ILogger* logger) {
  CArbBsk::Init(consts, logger);
  engine_.Init(consts, logger);
  ResetInfo();
}

void CArbAsk::ResetInfo() {
  CArbBsk::ResetInfo();
  // Without constants only the carrier is zeroed; rate and tolerances keep the base reset's
  // values.
  if (pConstants_ != nullptr) {
    maxRateTol_ = pConstants_->AskDefRateTol();
    maxFreqTol_ = pConstants_->AskDefFreqTol();
    maxPhaseGap_ = pConstants_->AskDefPhaseGapTol();
    symbolsRate_ = pConstants_->AskDefSymbolsRate();
    cwFreq_ = pConstants_->AskDefCwFreq();
  } else {
    cwFreq_ = 0.0;
  }
  // Run after the defaults so no script built for old settings survives.
  ClearTempInfo();
}

void CArbAsk::ClearTempInfo() {
  engine_.ResetInfo();
  designNeeded_ = true;
}

uint8_t CArbAsk::ShouldSetOutputSettings(float* ampl, float* offs) const {
  return static_cast<uint8_t>(engine_.ShouldSetOutputSettings(ampl, offs));
}

// Without constants the fallbacks are 2, 256 and 8.
uint32_t CArbAsk::GetMinSymbolsListLen() const { return pConstants_ ? pConstants_->AskMinTblLen() : 2; }
uint32_t CArbAsk::GetMaxSymbolsListLen() const { return pConstants_ ? pConstants_->AskMaxTblLen() : 256; }
uint32_t CArbAsk::GetDefSymbolsListLen() const { return pConstants_ ? pConstants_->AskDefTblLen() : 8; }

uint16_t CArbAsk::ValidateSymbolsRate(double rate) const {
  if (pConstants_ == nullptr) return ModRow::kAssertionFailed;
  if (!std::isfinite(rate) ||
      !BetweenOrAlmostEqual(pConstants_->AskMinSymbolsRate(), rate, pConstants_->AskMaxSymbolsRate())) {
    return ModRow::kIllegalArgument;
  }
  return ModRow::kOk;
}

uint16_t CArbAsk::ValidateSymbolLevel(double level) const {
  if (pConstants_ == nullptr) return ModRow::kAssertionFailed;
  // Strict bounds with no float tolerance, unlike the rate and carrier checks.
  if (!std::isfinite(level) || level < pConstants_->AskMinAmpl() || level > pConstants_->AskMaxAmpl()) {
    return ModRow::kIllegalArgument;
  }
  return ModRow::kOk;
}

double CArbAsk::DefSymbolLevel(BitLevel bit) const {
  if (pConstants_ == nullptr) return 0.0;
  // BIT_1 selects the shift amplitude; any other value selects the start amplitude.
  return bit == BIT_1 ? pConstants_->AskDefShiftAmpl() : pConstants_->AskDefStartAmpl();
}

uint16_t CArbAsk::ValidateCwFreq(double freq) const {
  if (pConstants_ == nullptr) return ModRow::kAssertionFailed;
  if (!std::isfinite(freq) || !BetweenOrAlmostEqual(pConstants_->AskMinCwFreq(), freq, pConstants_->AskMaxCwFreq())) {
    return ModRow::kIllegalArgument;
  }
  return ModRow::kOk;
}

uint16_t CArbAsk::SetCwFreq(double freq) {
  if (AlmostEqual(freq, cwFreq_)) return 0;
  const uint16_t row = ValidateCwFreq(freq);
  if (row != ModRow::kOk) {
    // The row is recorded through SetLastErr, and the carrier is unchanged.
    SetLastErr(row);
    return 2;
  }
  cwFreq_ = freq;
  // ClearTempInfo also marks a design as needed.
  ClearTempInfo();
  return 1;
}

uint16_t CArbAsk::ValidateASKParams(double rate, double level0, double level1, double cwFreq,
                                    const unsigned char* symbols, uint32_t n) const {
  // The list is checked before the constants, so a bad list reports kIllegalTable even without
  // constants. A null list with n = 0 fails through n < 2.
  if ((symbols == nullptr && n > 0) || n < 2 || n > 256) return ModRow::kIllegalTable;
  if (pConstants_ == nullptr) return ModRow::kAssertionFailed;
  // The rate, both levels and the carrier are checked in order; the first failure wins.
  for (uint16_t row : {ValidateSymbolsRate(rate), ValidateSymbolLevel(level0), ValidateSymbolLevel(level1),
                       ValidateCwFreq(cwFreq)}) {
    if (row != ModRow::kOk) return row;
  }
  // The list's length in time is n over rate, compared with the hop dwell limit. Example: 256
  // symbols at rate 20 give 12.8.
  if (!LessOrAlmostEqual(n * (1.0 / rate), pConstants_->AHopMaxDwellTm())) return ModRow::kIllegalArgument;
  return ModRow::kOk;
}

uint16_t CArbAsk::DesignWave(uint16_t) {
  const double rate = GetBitsRate();
  return RunKeyedDesign(
      "CArbAsk",
      [&] {
        return ValidateASKParams(rate, symbolLevels[BIT_0], symbolLevels[BIT_1], cwFreq_, symbolsList_.get(),
                                 symbolsListLen_);
      },
      [&] {
        // The map is built from the normalized levels, with null as its third argument.
        const ModCore::CAskModMap map(NormalizeSymbolLevel(symbolLevels[BIT_0]),
                                      NormalizeSymbolLevel(symbolLevels[BIT_1]), nullptr);
        return KeModRetCodeToErrNum(engine_.BuildScript(cwFreq_, symbolsList_.get(), symbolsListLen_, map, rate,
                                                        static_cast<double>(GetMaxRateTol()),
                                                        static_cast<double>(GetMaxFreqTol())));
      });
}

uint16_t CArbAsk::CopyInfo(const CArbAsk& other) {
  if (&other == this) return 0;
  // The base result is kept as is; a carrier change turns only a 0 into 1.
  uint16_t rc = CopyArbBskInfo(other);
  if (cwFreq_ != other.cwFreq_) {
    cwFreq_ = other.cwFreq_;
    if (rc == 0) rc = 1;
  }
  // The engine is compared only when nothing else changed, and it is copied in every case.
  if (rc == 0 && !engine_.IsEqual(other.engine_)) rc = 1;
  engine_.CopyInfo(other.engine_);
  return rc;
}

bool CArbAsk::GetSyncPos(uint32_t& segment, uint32_t& offset, uint32_t& seqLine) const {
  if (!engine_.GetMarkerInfo(&seqLine, nullptr, &segment, &offset)) segment = offset = seqLine = 0;
  return engine_.IsSequencerUsed();
}

}  // namespace KavorElectronics::WavGen
