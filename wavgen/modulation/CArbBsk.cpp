/*
 * Stores the two symbol levels and implements their reset, setting and copying; defaults and
 * validation come from the subclass's virtual methods.
 */
#include "wavgen/modulation/CArbBsk.h"

#include "firmware/foundation/FloatCompare.h"
#include "wavgen/modulation/ModErrRows.h"

namespace KavorElectronics::WavGen {

void CArbBsk::ResetInfo() {
  CShiftKeyMod::ResetInfo();
  if (pConstants_ != nullptr) {
    symbolLevels = {DefSymbolLevel(BIT_0), DefSymbolLevel(BIT_1)};
  } else {
    symbolLevels = {0.0, 0.0};
  }
}

uint16_t CArbBsk::SetSymbolLevel(BitLevel bit, double level) {
  // bit & 1 maps any BitLevel value onto index 0 or 1.
  double& stored = symbolLevels[bit & 1];
  if (AlmostEqual(level, stored)) return 0;
  const uint16_t row = ValidateSymbolLevel(level);
  if (row != ModRow::kOk) {
    SetLastErr(row);
    return 2;
  }
  stored = level;
  ClearTempInfo();
  designNeeded_ = true;
  return 1;
}

uint16_t CArbBsk::CopyArbBskInfo(const CArbBsk& other) {
  if (&other == this) return 0;
  uint16_t rc = CopyShiftKeyModInfo(other);
  // The levels are compared exactly as an array, not with AlmostEqual.
  if (symbolLevels != other.symbolLevels) {
    symbolLevels = other.symbolLevels;
    if (rc == 0) rc = 1;
  }
  return rc;
}

}  // namespace KavorElectronics::WavGen
