/*
 * Shared state for the keyed modulations, built on CDigModData's symbol list: symbol rate, CW
 * shape, tolerances and a redesign flag. Setters return 0 if unchanged, 1 if changed and 2 if
 * rejected, storing an error row in lastErr_ on rejection. A change clears derived temporary info
 * and asks for a redesign. Init must run before ResetInfo for ResetInfo to load a default list
 * from the constants.
 */
#include "wavgen/modulation/CShiftKeyMod.h"

#include <cmath>

#include "firmware/foundation/FloatCompare.h"
#include "wavgen/core/NumericHelpers.h"
#include "wavgen/modulation/ModErrRows.h"

namespace KavorElectronics::WavGen {

void CShiftKeyMod::Init(const IModulatConsts& consts, ::ILogger* logger) {
  pConstants_ = &consts;
  InitDigModData(logger);
}

void CShiftKeyMod::ResetInfo() {
  ResetDigModData();
  cwShape_ = 0;
  designNeeded_ = true;
  if (pConstants_ == nullptr) {
    // The tolerances get these fixed values only when no constants are bound. With constants
    // bound, a default list is loaded instead.
    maxRateTol_ = 2.0f;
    maxFreqTol_ = 2.0f;
    maxPhaseGap_ = 5.0f;
  } else {
    SetDefaultSymbolsList(1);
  }
}

uint16_t CShiftKeyMod::SetSymbolsList(const unsigned char* list, uint32_t count, bool native) {
  const uint16_t row = ValidateSymbolsList(list, count, native);
  if (row != ModRow::kOk) {
    lastErr_ = row;
    return 2;
  }
  const uint16_t rc = CDigModData::SetSymbolsList(list, count, native);
  if (rc == 1) {
    ClearTempInfo();
    designNeeded_ = true;
  } else if (rc == 2) {
    lastErr_ = ModRow::kIllegalTable;
  }
  return rc;
}

uint16_t CShiftKeyMod::SetSymbolsRate(double rate) {
  if (AlmostEqual(rate, symbolsRate_)) return 0;
  const uint16_t row = ValidateSymbolsRate(rate);
  if (row != ModRow::kOk) {
    lastErr_ = row;
    return 2;
  }
  symbolsRate_ = rate;
  ClearTempInfo();
  designNeeded_ = true;
  return 1;
}

void CShiftKeyMod::OnSymbolsListChanged() {
  ClearTempInfo();
  designNeeded_ = true;
}

uint16_t CShiftKeyMod::SetCwShape(uint8_t shape) {
  if (shape > 3) {
    lastErr_ = ModRow::kIllegalArgument;
    return 2;
  }
  if (shape == cwShape_) return 0;
  cwShape_ = shape;
  return 1;
}

// For example, a maxRateTol_ of 2 gives u = 0.02, and 0.02 / 1.02 * 100 is about 1.96.
float CShiftKeyMod::GetMaxDwTmTol() const {
  const double u = static_cast<double>(maxRateTol_) / 100.0;
  return static_cast<float>((u / (u + 1.0)) * 100.0);
}

uint16_t CShiftKeyMod::SetTolerance(float& field, float tol) {
  if (AlmostEqual(tol, field)) return 0;
  // Negative values, NaN and infinities are rejected, and !(tol >= 0) is what catches NaN.
  if (!(tol >= 0.0f) || !std::isfinite(tol)) {
    lastErr_ = ModRow::kIllegalArgument;
    return 2;
  }
  // Only tightening a tolerance asks for a redesign. For example, going from 2 to 1 does, but
  // going from 1 to 2 does not.
  if (field > tol) designNeeded_ = true;
  field = tol;
  return 1;
}

uint16_t CShiftKeyMod::SetMaxPhaseGap(float gap) {
  if (!std::isfinite(gap)) {
    lastErr_ = ModRow::kIllegalArgument;
    return 2;
  }
  return SetTolerance(maxPhaseGap_, static_cast<float>(NormalizeAngle(static_cast<double>(gap))));
}

uint16_t CShiftKeyMod::CopyShiftKeyModInfo(const CShiftKeyMod& other) {
  if (&other == this) return 0;
  uint16_t rc = CopyDigModData(other);
  // Reports 1 if any of these fields differed, even when the list copy reported 0. The logger is
  // always copied but never counts as a change.
  if (cwShape_ != other.cwShape_ || designNeeded_ != other.designNeeded_ || pConstants_ != other.pConstants_ ||
      maxRateTol_ != other.maxRateTol_ || maxFreqTol_ != other.maxFreqTol_ || maxPhaseGap_ != other.maxPhaseGap_) {
    cwShape_ = other.cwShape_;
    designNeeded_ = other.designNeeded_;
    pConstants_ = other.pConstants_;
    maxRateTol_ = other.maxRateTol_;
    maxFreqTol_ = other.maxFreqTol_;
    maxPhaseGap_ = other.maxPhaseGap_;
    if (rc == 0) rc = 1;
  }
  pLogger_ = other.pLogger_;
  return rc;
}

uint16_t CShiftKeyMod::StoreCwFreq(double& field, double freq, uint16_t row) {
  if (AlmostEqual(freq, field)) return 0;
  if (row != ModRow::kOk) {
    SetLastErr(row);
    return 2;
  }
  field = freq;
  ClearTempInfo();
  designNeeded_ = true;
  return 1;
}

uint16_t CShiftKeyMod::ValidateTimedList() const {
  uint16_t row = ValidateSymbolsList(symbolsList_.get(), symbolsListLen_, true);
  if (row == ModRow::kOk) row = ValidateSymbolsRate(symbolsRate_);
  // The list length divided by the rate must be at most 10, with near-equal values allowed. For
  // example, 100 symbols at a rate of 10 gives 10, which passes.
  if (row == ModRow::kOk && !LessOrAlmostEqual(symbolsListLen_ / symbolsRate_, 10.0)) {
    row = ModRow::kIllegalArgument;
  }
  return row;
}

}  // namespace KavorElectronics::WavGen
