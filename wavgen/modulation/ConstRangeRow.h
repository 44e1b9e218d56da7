#pragma once
// The range check of a modulation parameter against two accessors of the modulation
// constants: 117 without constants, 123 for a value that is not finite or lies outside
// [min, max] (the ends almost equal included), else 0.
#include <cmath>
#include <cstdint>

#include "firmware/foundation/FloatCompare.h"
#include "wavgen/modulation/IModulatConsts.h"
#include "wavgen/modulation/ModErrRows.h"

namespace KavorElectronics::WavGen {

inline uint16_t ConstRangeRow(const IModulatConsts* consts, double value, double (IModWavConsts::*min)() const,
                              double (IModWavConsts::*max)() const) {
  if (consts == nullptr) return ModRow::kAssertionFailed;
  const IModWavConsts& c = *consts;
  if (!std::isfinite(value) || !BetweenOrAlmostEqual((c.*min)(), value, (c.*max)())) {
    return ModRow::kIllegalArgument;
  }
  return ModRow::kOk;
}

}  // namespace KavorElectronics::WavGen
