#pragma once
// What the user tables of the N-PSK and N-QAM modulations share: the sizes a table may
// have (2, 4, ..., 256 entries), the bits per symbol of a size, and reading a double in
// either layout.
#include <cstdint>

#include "firmware/foundation/ke_util.h"
#include "wavgen/modulation/ModErrRows.h"

namespace KavorElectronics::WavGen::UserTableRows {

// Row 0 and log2(count) through `bits` (when not null) for 2, 4, ..., 256 entries; 77 and
// `bits` untouched otherwise.
inline uint16_t ValidateLen(uint32_t count, uint8_t* bits) {
  for (uint8_t b = 1; b <= 8; ++b) {
    if (count == (uint32_t{1} << b)) {
      if (bits != nullptr) *bits = b;
      return ModRow::kOk;
    }
  }
  return ModRow::kIllegalTable;
}

// Bits per symbol of a user type: 1, then up while 2^bits is below the count.
inline uint8_t BitsFor(uint32_t count) {
  uint8_t bits = 1;
  while (bits < 8 && (uint32_t{1} << bits) < count) ++bits;
  return bits;
}

// A table value: as it is (native) or in a remote computer's layout.
inline double Read(const double* p, bool native) { return native ? *p : xchg_win_arm(p); }

}  // namespace KavorElectronics::WavGen::UserTableRows
