/*
 * Converts 12-byte pattern records between table form and memory form by copying the bytes and
 * rewriting the dwell time through xchg_win_arm. Both row methods route through this one
 * conversion.
 */
#include "wavgen/pattern/digpattdata_t.h"

#include "firmware/foundation/ke_util.h"

namespace KavorElectronics::WavGen {

void SwapDigPattDatFormat(const void* src, void* dst) {
  digpattdata_t d;
  if (src != nullptr) std::memcpy(d.bytes, src, digpattdata_t::kSize);
  d.SetDwell(xchg_win_arm(d.bytes + digpattdata_t::kDwellOffset));
  if (dst != nullptr) std::memcpy(dst, d.bytes, digpattdata_t::kSize);
}

digpattdata_t digpattdata_t::FromTableRow(const void* row) {
  digpattdata_t d;
  SwapDigPattDatFormat(row, d.bytes);
  return d;
}

void digpattdata_t::ToTableRow(void* row) const { SwapDigPattDatFormat(bytes, row); }

}  // namespace KavorElectronics::WavGen
