/*
 * Stages a chunked table download: Prepare drops any earlier stage and opens a zeroed one, Take
 * copies rows in and marks them arrived, and Commit checks the stage, hands it to the owner's
 * store and drops it.
 */
#include "wavgen/modulation/CUserTblStage.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "firmware/foundation/ke_util.h"
#include "wavgen/modulation/ModErrRows.h"

namespace KavorElectronics::WavGen {

void CUserTblStage::Drop() {
  values_.clear();
  written_.clear();
  open_ = false;
}

uint16_t CUserTblStage::Prepare(DwlContext& ctx, uint32_t& itemSize, uint32_t& itemsPerChunk,
                                const RowsCheck& check) {
  Drop();
  ctx.progress = 0;
  ctx.spare = 0;
  // With two values a row the rows are 16 bytes, so 48 bytes announce 3 rows and 50 bytes are
  // refused.
  const uint32_t rows = ctx.totalLength / RowBytes();
  ctx.target = rows;
  itemSize = RowBytes();
  itemsPerChunk = 1;
  if (ctx.totalLength % RowBytes() != 0) return ModRow::kIllegalTable;
  uint8_t bits = 0;
  const uint16_t row = check(rows, &bits);
  // The bits are stored even when the check refuses the count.
  ctx.spare = bits;
  if (row != ModRow::kOk) return row;
  values_.assign(size_t{rows} * valuesPerRow_, 0.0);
  written_.assign(rows, false);
  open_ = true;
  return ModRow::kOk;
}

uint16_t CUserTblStage::Take(const uint8_t* data, uint32_t count, uint32_t first, DwlContext& ctx) {
  if (data == nullptr && count != 0) return ModRow::kAssertionFailed;
  // The sum is taken in 64 bits so that a huge first cannot wrap past the bound.
  if (!open_ || uint64_t{first} + count > written_.size()) {
    ctx.progress = 2;
    return ModRow::kInvalidDataSize;
  }
  if (count == 0) return ModRow::kOk;
  const bool remote = (ctx.byteOrder & 1) != 0;
  const size_t n = size_t{count} * valuesPerRow_;
  double* dst = values_.data() + size_t{first} * valuesPerRow_;
  for (size_t k = 0; k < n; ++k) {
    // Values lie packed 8 bytes apart; memcpy reads them without needing aligned data.
    const uint8_t* p = data + k * sizeof(double);
    if (remote) {
      dst[k] = xchg_win_arm(p);
    } else {
      std::memcpy(&dst[k], p, sizeof(double));
    }
  }
  // A resent chunk simply overwrites its rows.
  std::fill(written_.begin() + first, written_.begin() + first + count, true);
  // State 1 is set only from 0, so a download already marked failed stays failed.
  if (ctx.progress == 0) ctx.progress = 1;
  return ModRow::kOk;
}

uint16_t CUserTblStage::Check(DwlContext& ctx) const {
  uint16_t row = ModRow::kOk;
  if (!open_ || ctx.progress == 2 || std::find(written_.begin(), written_.end(), false) != written_.end()) {
    row = ModRow::kInvalidDataSize;
  } else if (!std::all_of(values_.begin(), values_.end(), [](double v) { return std::isfinite(v); })) {
    row = ModRow::kIllegalTable;
  }
  if (row != ModRow::kOk) ctx.progress = 2;
  return row;
}

uint16_t CUserTblStage::Commit(DwlContext& ctx,
                              const std::function<uint16_t(const double* values, uint32_t rows)>& store) {
  uint16_t row = Check(ctx);
  // The owner's store runs only when the check passed; after the drop below a new download must
  // begin with Prepare.
  if (row == ModRow::kOk) row = store(values_.data(), Rows());
  if (row != ModRow::kOk) ctx.progress = 2;
  Drop();
  return row;
}

}  // namespace KavorElectronics::WavGen
