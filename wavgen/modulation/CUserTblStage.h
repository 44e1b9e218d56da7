#pragma once
// The staged chunked download of a user table of doubles (N-PSK phases: one double a row;
// N-QAM points: two). PreDownload announces the row count, chunks land in a zeroed stage,
// and the owner commits the stage only when every row arrived and every value is finite;
// a failed or abandoned download leaves the stored table as it was.
//
// The download context carries the state word in `progress` (0 nothing received, 1
// received, 2 failed), the announced row count in `target` and the bits per symbol of that
// count in `spare`; bit 0 of `byteOrder` marks doubles in a remote computer's layout.
#include <cstdint>
#include <functional>
#include <vector>

#include "firmware/wavemem/IDwlDatManag.h"

namespace KavorElectronics::WavGen {

class CUserTblStage {
 public:
  using DwlContext = IDwlDatManag::DwlContext;
  // The row check of the owner: row 0 and the bits per symbol of `rows`, or a refusal.
  using RowsCheck = std::function<uint16_t(uint32_t rows, uint8_t* bits)>;

  explicit CUserTblStage(uint32_t valuesPerRow) : valuesPerRow_(valuesPerRow) {}

  uint32_t RowBytes() const { return valuesPerRow_ * static_cast<uint32_t>(sizeof(double)); }
  // State 0, bits 0, row count = length / row size; item size RowBytes(), one item a
  // chunk. A length that is not whole rows is 77; otherwise the owner's row check, which
  // on success opens a zeroed stage of that many rows.
  uint16_t Prepare(DwlContext& ctx, uint32_t& itemSize, uint32_t& itemsPerChunk, const RowsCheck& check);
  // Rows [first, first + count) of the table. 117 for null data with a count; 122 (state
  // 2) for rows past the stage or without one; a zero count is 0.
  uint16_t Take(const uint8_t* data, uint32_t count, uint32_t first, DwlContext& ctx);
  // 0 when every row arrived and every value is finite (the stage then holds the table in
  // native order); 122 for a missing row or a failed download, 77 for a value that is not
  // finite. A failure marks the state word 2.
  uint16_t Check(DwlContext& ctx) const;
  // The end of a download: Check, then `store` of the values and row count (its row);
  // a failure marks the state word 2. The stage is dropped in every case.
  uint16_t Commit(DwlContext& ctx, const std::function<uint16_t(const double* values, uint32_t rows)>& store);
  const double* Values() const { return values_.data(); }
  uint32_t Rows() const { return static_cast<uint32_t>(written_.size()); }
  bool Open() const { return open_; }
  void Drop();

 private:
  uint32_t valuesPerRow_;
  std::vector<double> values_;
  std::vector<bool> written_;
  bool open_ = false;
};

}  // namespace KavorElectronics::WavGen
