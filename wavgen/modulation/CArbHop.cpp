/*
 * Stores, validates and designs hop tables for the hop modulations. The subclass creates the two
 * tables through CreateTables after Init has stored the constants; hopTables_ owns them, indexed
 * by dwell mode. Tables arrive whole through SetHopTable, which calls CHopTable::SetTable. They
 * can also arrive staged through PreDownload, DwonloadItemsChunk and EndDownload. Both paths pass
 * ValidateHopParams, which leans on the subclass's limits and value checks. DesignWave takes the
 * table of the current dwell mode, re-checks it with the design-only rules, normalises values and
 * dwells and hands them to DoBuild. Table and setting changes raise designNeeded_, and only a
 * successful build clears it.
 */
#include "wavgen/modulation/CArbHop.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <new>
#include <stdexcept>

#include "firmware/foundation/ErrorTable.h"
#include "firmware/foundation/FloatCompare.h"
#include "firmware/foundation/ke_util.h"
#include "wavgen/core/NumericHelpers.h"
#include "wavgen/modulation/ModErrRows.h"

namespace KavorElectronics::WavGen {

// ---- CHopTable ----

const double* CArbHop::CHopTable::Table(uint32_t* rows, uint32_t* rowSize) const {
  // Either out-pointer may be null; the buffer is null for an empty table.
  if (rows != nullptr) *rows = TableLen();
  if (rowSize != nullptr) *rowSize = RowSz();
  return datBuff_.get();
}

uint32_t CArbHop::CHopTable::Marker() const {
  // The stored marker is clipped on read, so marker 10 on a 4-row table reads as 4.
  if (numValues_ == 0 || marker_ == 0) return 1;
  return std::min(marker_, TableLen());
}

uint16_t CArbHop::CHopTable::SetMarker(uint32_t m) {
  // The stored marker is normalised first, so the comparison with m below uses the effective
  // marker.
  marker_ = Marker();
  // An empty table only accepts 1, and stores nothing.
  if (TableLen() == 0) return m == 1 ? 0 : 2;
  if (m == 0 || m > TableLen()) return 2;
  if (m == marker_) return 0;
  marker_ = m;
  return 1;
}

void CArbHop::CHopTable::Reset() {
  datBuff_.reset();
  numValues_ = 0;
  marker_ = 1;
}

uint16_t CArbHop::CHopTable::Resize(uint32_t rows, bool keep) {
  const uint32_t count = rows * NumColumns();
  // An equal count returns 0 without touching the values, whatever `keep` says.
  if (count == numValues_) return 0;
  std::unique_ptr<double[]> fresh;
  if (count != 0) {
    // Zeroed through the value-initialising `()`; nothrow turns a failed allocation into the 2
    // return, leaving the old buffer and count in place.
    fresh.reset(new (std::nothrow) double[count]());
    if (!fresh) return 2;
    // Copies the smaller count: growing 3 rows to 5 keeps the 3 with zeros after them; shrinking
    // truncates.
    if (keep && numValues_ != 0) std::copy_n(datBuff_.get(), std::min(count, numValues_), fresh.get());
  }
  // A count of 0 releases the buffer.
  datBuff_ = std::move(fresh);
  numValues_ = count;
  return 1;
}

uint16_t CArbHop::CHopTable::Copy(const CHopTable* src) {
  if (src == this) return 0;
  if (src == nullptr) return 2;
  uint16_t rc = 0;
  // Any difference in marker, data type or mode is taken over and reports 1.
  if (marker_ != src->marker_ || datType_ != src->datType_ || dwellMode_ != src->dwellMode_) {
    marker_ = src->marker_;
    datType_ = src->datType_;
    dwellMode_ = src->dwellMode_;
    rc = 1;
  }
  // No `keep`, since every value is overwritten from src below.
  const uint16_t resized = Resize(src->TableLen(), false);
  if (resized == 2) return 2;
  if (numValues_ != 0 &&
      (resized == 1 || std::memcmp(datBuff_.get(), src->datBuff_.get(), numValues_ * sizeof(double)) != 0)) {
    std::copy_n(src->datBuff_.get(), numValues_, datBuff_.get());
    rc = 1;
  }
  // A resize always reports 1, even to an empty table where nothing was copied.
  return resized == 1 ? 1 : rc;
}

uint16_t CArbHop::CHopTable::SetTable(CArbHop& owner, const void* data, uint32_t rows, uint32_t swapFlag) {
  // Bit 0 of swapFlag set means PC layout.
  const bool native = (swapFlag & 1) == 0;
  // The table's own dwell mode selects the fixed or variable checks, and the data is read in the
  // layout the flag names.
  if (owner.ValidateHopTable(data, rows, dwellMode_, native) != ModRow::kOk) {
    owner.lastErr_ = ModRow::kIllegalTable;
    return 2;
  }
  const uint32_t cols = NumColumns();
  const uint32_t count = rows * cols;
  // The data may lie in the old buffer: it is held until the new one is filled.
  std::unique_ptr<double[]> held;
  bool changed = false;
  // A new buffer is needed only when the value count changes; an allocation failure leaves buffer,
  // count and data untouched.
  if (count != numValues_) {
    std::unique_ptr<double[]> fresh = owner.AllocateValues(count);
    if (!fresh) {
      owner.lastErr_ = ModRow::kOutOfMemory;
      return 2;
    }
    held = std::move(datBuff_);
    datBuff_ = std::move(fresh);
    numValues_ = count;
    changed = true;  // nothing to compare with: every row is written
  }
  const auto* bytes = static_cast<const unsigned char*>(data);
  if (native) {
    // When data is the table's own buffer, nothing is copied; otherwise an unchanged size is
    // compared first so identical data reports 0.
    if (data != datBuff_.get() && (changed || std::memcmp(datBuff_.get(), data, count * sizeof(double)) != 0)) {
      std::memcpy(datBuff_.get(), data, count * sizeof(double));
      changed = true;
    }
  } else {
    // Row by row: compared by their bytes, so NaN and -0.0 count as they are stored.
    bool differ = changed;
    // Two doubles are enough for either row width.
    double row[2];
    for (uint32_t i = 0; i < rows; ++i) {
      // Each double goes through the PC conversion.
      for (uint32_t c = 0; c < cols; ++c) row[c] = owner.ReadDouble(bytes + (i * cols + c) * sizeof(double), false);
      double* stored = datBuff_.get() + i * cols;
      // Once one row differs, differ stays set and every later row is written without comparing.
      if (!differ) differ = std::memcmp(stored, row, cols * sizeof(double)) != 0;
      if (differ) {
        std::memcpy(stored, row, cols * sizeof(double));
        changed = true;
      }
    }
  }
  // Only the owner's design flag is raised; the marker is left as stored and clipped by Marker()
  // on read.
  if (changed) owner.designNeeded_ = true;
  return changed ? 1 : 0;
}

// ---- CArbHop ----

std::unique_ptr<double[]> CArbHop::AllocateValues(uint32_t count) const {
  // A protected virtual, so a subclass can supply the allocation; it returns null rather than
  // throwing.
  return std::unique_ptr<double[]>(new (std::nothrow) double[count]());
}

double CArbHop::ReadDouble(const void* p, bool native) const {
  if (native) {
    double v;
    std::memcpy(&v, p, sizeof v);
    return v;
  }
  // Uses the installed converter when there is one, else xchg_win_arm.
  return pcToNative_ != nullptr ? pcToNative_(p) : xchg_win_arm(p);
}

void CArbHop::Init(const IModulatConsts& consts, ::ILogger* logger) {
  // Only stores the pointers; tables are created by the subclass through CreateTables.
  consts_ = &consts;
  logger_ = logger;
}

void CArbHop::CreateTables(uint16_t fixedType, uint16_t varType) {
  // Existing tables are kept, so a repeated call neither drops data nor changes data types.
  if (!hopTables_[HOP_FIXED_DWELL]) hopTables_[HOP_FIXED_DWELL] = std::make_unique<CHopTable>(HOP_FIXED_DWELL, fixedType);
  if (!hopTables_[HOP_VAR_DWELL]) hopTables_[HOP_VAR_DWELL] = std::make_unique<CHopTable>(HOP_VAR_DWELL, varType);
}

void CArbHop::ResetInfo() {
  for (auto& t : hopTables_) {
    // Tables are emptied, not destroyed, so FindHopTable still finds them by data type.
    if (t) t->Reset();
  }
  DropStaging();
  dwellMode_ = HOP_VAR_DWELL;
  cwShapeId_ = 0;
  lastErr_ = 0;
  // With constants, fixedDwellTime_ and the tolerances are left as they are here.
  if (consts_ == nullptr) {
    fixedDwellTime_ = 0.0;
    maxDwTmTol_ = maxFreqTol_ = maxPhaseGap_ = 0.0f;
  }
  designNeeded_ = true;
}

uint16_t CArbHop::SetHopTableDwellMode(uint16_t mode) {
  // An unchanged mode returns 0 before the range check.
  if (mode == dwellMode_) return 0;
  if (mode > HOP_VAR_DWELL) {
    lastErr_ = ModRow::kIllegalArgument;
    return 2;
  }
  dwellMode_ = static_cast<dwellMode_t>(mode);
  designNeeded_ = true;
  return 1;
}

uint16_t CArbHop::SetCwShapeId(uint16_t shape) {
  // Shape ids 0 to 3; a new shape does not raise designNeeded_.
  if (shape > 3) {
    lastErr_ = ModRow::kIllegalArgument;
    return 2;
  }
  if (shape == cwShapeId_) return 0;
  cwShapeId_ = shape;
  return 1;
}

uint16_t CArbHop::SetFixedDwellTime(double seconds) {
  // The equality test comes first, so an unchanged time returns 0 even without constants.
  if (AlmostEqual(seconds, fixedDwellTime_)) return 0;
  // Refused, with kIllegalArgument, when constants are missing, the time is not finite, or
  // TryFitToRange rejects it against the fixed-dwell limits.
  if (consts_ == nullptr || !std::isfinite(seconds) ||
      !TryFitToRange(MinHopDwellTime(HOP_FIXED_DWELL), seconds, MaxHopDwellTime(HOP_FIXED_DWELL))) {
    lastErr_ = ModRow::kIllegalArgument;
    return 2;
  }
  fixedDwellTime_ = seconds;
  designNeeded_ = true;
  return 1;
}

uint16_t CArbHop::SetTolerance(float& field, float tol) {
  if (AlmostEqual(tol, field)) return 0;
  // `!(tol >= 0)` also rejects NaN; lastErr_ is not touched here.
  if (!(tol >= 0.0f) || !std::isfinite(tol)) return 2;
  // Only a tighter tolerance invalidates the built wave; loosening keeps it.
  if (tol < field) designNeeded_ = true;
  field = tol;
  return 1;
}

uint16_t CArbHop::SetMaxPhaseGap(float gap) {
  // Non-finite gaps are refused before NormalizeAngle sees them.
  if (!std::isfinite(gap)) return 2;
  return SetTolerance(maxPhaseGap_, static_cast<float>(NormalizeAngle(static_cast<double>(gap))));
}

uint16_t CArbHop::SetHopTable(uint16_t mode, const void* data, uint32_t rows, bool native) {
  // Also refuses a mode whose table has not been created.
  if (mode > HOP_VAR_DWELL || !hopTables_[mode]) {
    lastErr_ = ModRow::kAssertionFailed;
    return 2;
  }
  // Mapped onto SetTable's swap flag: 0 native, 1 PC layout.
  return hopTables_[mode]->SetTable(*this, data, rows, native ? 0 : 1);
}

const void* CArbHop::GetHopTable(uint16_t mode, uint32_t& rows, uint32_t& rowSize) const {
  if (mode > HOP_VAR_DWELL || !hopTables_[mode]) {
    rows = 0;
    // Row size 1 on failure keeps callers from dividing by zero.
    rowSize = 1;
    return nullptr;
  }
  return hopTables_[mode]->Table(&rows, &rowSize);
}

uint16_t CArbHop::SetHopTableMarker(dwellMode_t mode, uint32_t marker) {
  // An invalid mode, a missing table, or SetMarker's own 2 all record kIllegalArgument.
  const uint16_t rc = mode <= HOP_VAR_DWELL && hopTables_[mode] ? hopTables_[mode]->SetMarker(marker) : 2;
  if (rc == 2) lastErr_ = ModRow::kIllegalArgument;
  return rc;
}

uint32_t CArbHop::GetMarker() const {
  const CHopTable* t = HopTable(dwellMode_);
  return t != nullptr ? t->Marker() : 1;
}

// Linear search over both tables; a download context names its table by data type.
CArbHop::CHopTable* CArbHop::FindHopTable(uint16_t dataType) {
  for (auto& t : hopTables_) {
    if (t && t->DatType() == dataType) return t.get();
  }
  return nullptr;
}

uint16_t CArbHop::ValidateHopTable(const void* data, uint32_t rows, dwellMode_t mode, bool native) const {
  if (mode == HOP_FIXED_DWELL) return ValidateFixedHopParams(data, rows, true, native);
  if (mode == HOP_VAR_DWELL) return ValidateVarHopParams(data, rows, true, native);
  return ModRow::kIllegalArgument;
}

uint16_t CArbHop::ValidateFixedHopParams(const void* values, uint32_t n, bool tableOnly, bool native) const {
  return ValidateHopParams(values, n, HOP_FIXED_DWELL, tableOnly, native);
}

uint16_t CArbHop::ValidateVarHopParams(const void* rows, uint32_t n, bool tableOnly, bool native) const {
  return ValidateHopParams(rows, n, HOP_VAR_DWELL, tableOnly, native);
}

uint16_t CArbHop::ValidateHopParams(const void* data, uint32_t n, dwellMode_t mode, bool tableOnly,
                                    bool native) const {
  if (consts_ == nullptr) return ModRow::kAssertionFailed;
  // Length bounds come from the subclass per mode and are checked before the null-data test.
  if (n > MaxHopTableLen(mode) || n < MinHopTableLen(mode)) return ModRow::kIllegalTable;
  if (data == nullptr && n > 0) return ModRow::kIllegalTable;
  const CHopTable* table = HopTable(mode);
  // Design-time only: a table shorter than the marker row is refused.
  if (!tableOnly && n > 0 && table != nullptr && n < table->Marker()) return ModRow::kIllegalArgument;
  const uint32_t cols = mode == HOP_FIXED_DWELL ? 1 : 2;
  const auto* bytes = static_cast<const unsigned char*>(data);
  // Extremes are tracked so the subclass's range check runs once on min and max.
  double minV = 0.0, maxV = 0.0, sum = 0.0;
  for (uint32_t i = 0; i < n; ++i) {
    // The hop value is column 0 of each row.
    const double v = ReadDouble(bytes + i * cols * sizeof(double), native);
    const uint16_t rc = ValidateHopValue(v);
    if (rc != ModRow::kOk) return rc;
    if (i == 0) {
      minV = maxV = v;
    } else {
      minV = std::min(minV, v);
      maxV = std::max(maxV, v);
    }
    if (mode == HOP_VAR_DWELL) {
      // Each dwell is normalised by the constants before its range test, and the sum uses the
      // normalised values.
      const double dwell = consts_->NormalizeHopDwTm(ReadDouble(bytes + (i * cols + 1) * sizeof(double), native));
      if (!std::isfinite(dwell) ||
          !BetweenOrAlmostEqual(MinHopDwellTime(HOP_VAR_DWELL), dwell, MaxHopDwellTime(HOP_VAR_DWELL))) {
        return ModRow::kIllegalArgument;
      }
      sum += dwell;
    }
  }
  // An empty table skips the range check.
  if (n > 0) {
    const uint16_t rc = ValidateHopRange(minV, maxV);
    if (rc != ModRow::kOk) return rc;
  }
  if (mode == HOP_FIXED_DWELL) {
    // At design time, the whole fixed table's duration must lie within the fixed-dwell limits;
    // e.g. 100 rows at 1 ms make 0.1 s.
    if (!tableOnly && !BetweenOrAlmostEqual(MinHopDwellTime(HOP_FIXED_DWELL), n * fixedDwellTime_,
                                            MaxHopDwellTime(HOP_FIXED_DWELL))) {
      return ModRow::kIllegalArgument;
    }
  } else if (!(sum >= MinHopDwellTime(HOP_VAR_DWELL) && sum <= MaxHopDwellTime(HOP_VAR_DWELL))) {
    return ModRow::kIllegalArgument;
  }
  return ModRow::kOk;
}

uint16_t CArbHop::LoadDemoHopTbl(dwellMode_t mode, void* buffer, uint32_t capacity, uint32_t* rows) {
  uint32_t n = 0;
  const uint16_t rc = mode == HOP_VAR_DWELL
                          ? LoadDemoVarHopTbl(static_cast<double (*)[2]>(buffer), capacity, n)
                          : LoadDemoFixHopTbl(static_cast<double*>(buffer), capacity, n);
  // The row count is reported only on success.
  if (rows != nullptr) *rows = rc == ModRow::kOk ? n : 0;
  return rc;
}

void CArbHop::SetDefaultFixedHopTable() {
  // n is used both as capacity and as the loaded row count.
  uint32_t n = DefHopTableLen(HOP_FIXED_DWELL);
  if (n == 0) return;
  std::vector<double> buf(n);
  if (LoadDemoFixHopTbl(buf.data(), n, n) == ModRow::kOk) SetHopTable(HOP_FIXED_DWELL, buf.data(), n, true);
}

void CArbHop::SetDefaultVarHopTable() {
  uint32_t n = DefHopTableLen(HOP_VAR_DWELL);
  if (n == 0) return;
  // Two doubles per row, sized in size_t.
  std::vector<double> buf(2 * size_t{n});
  auto* rows = reinterpret_cast<double (*)[2]>(buf.data());
  if (LoadDemoVarHopTbl(rows, n, n) == ModRow::kOk) SetHopTable(HOP_VAR_DWELL, buf.data(), n, true);
}

uint16_t CArbHop::CopyBaseArbHopInfo(const CArbHop& src) {
  if (&src == this) return 0;
  uint16_t rc = 0;
  // One combined comparison: any difference copies all of these fields and reports 1, including
  // the design flag.
  if (fixedDwellTime_ != src.fixedDwellTime_ || cwShapeId_ != src.cwShapeId_ || designNeeded_ != src.designNeeded_ ||
      consts_ != src.consts_ || maxDwTmTol_ != src.maxDwTmTol_ || maxFreqTol_ != src.maxFreqTol_ ||
      maxPhaseGap_ != src.maxPhaseGap_ || dwellMode_ != src.dwellMode_) {
    fixedDwellTime_ = src.fixedDwellTime_;
    cwShapeId_ = src.cwShapeId_;
    designNeeded_ = src.designNeeded_;
    consts_ = src.consts_;
    maxDwTmTol_ = src.maxDwTmTol_;
    maxFreqTol_ = src.maxFreqTol_;
    maxPhaseGap_ = src.maxPhaseGap_;
    dwellMode_ = src.dwellMode_;
    rc = 1;
  }
  for (size_t i = 0; i < hopTables_.size(); ++i) {
    if (!hopTables_[i] || !src.hopTables_[i]) continue;
    const uint16_t r = hopTables_[i]->Copy(src.hopTables_[i].get());
    // A table's 2 overrides everything; otherwise the first non-zero result is kept.
    if (r == 2 || (r != 0 && rc == 0)) rc = r;
  }
  // The logger is always taken over and does not count as a change.
  logger_ = src.logger_;
  return rc;
}

uint16_t CArbHop::DesignWave(uint16_t) {
  // Any mode other than 0 or 1 records kIllegalArgument.
  uint16_t rc = ModRow::kIllegalArgument;
  if (dwellMode_ == HOP_FIXED_DWELL) {
    rc = BuildFixedDwellHopTableWave();
  } else if (dwellMode_ == HOP_VAR_DWELL) {
    rc = BuildVarDwellHopTableWave();
  } else {
    lastErr_ = rc;
  }
  return static_cast<uint16_t>(NormalizeErrCode(rc));
}

uint16_t CArbHop::BuildFixedDwellHopTableWave() { return BuildHopTableWave(HOP_FIXED_DWELL, "BuildFixedDwellHopTableWave"); }
uint16_t CArbHop::BuildVarDwellHopTableWave() { return BuildHopTableWave(HOP_VAR_DWELL, "BuildVarDwellHopTableWave"); }

uint16_t CArbHop::BuildHopTableWave(dwellMode_t mode, const char* function) {
  uint16_t rc = ModRow::kOk;
  try {
    // Throwing routes a missing setup through the catch, which turns it into kBuildError and logs
    // it.
    if (consts_ == nullptr) throw std::runtime_error("not initialized");
    const CHopTable* table = HopTable(mode);
    if (table == nullptr) throw std::runtime_error("no table");
    const uint32_t n = table->TableLen();
    const double* data = table->DatBuff();
    // `tableOnly` false adds the marker check and, in fixed mode, the total-time check.
    rc = mode == HOP_FIXED_DWELL ? ValidateFixedHopParams(data, n, false, true)
                                 : ValidateVarHopParams(data, n, false, true);
    if (rc == ModRow::kOk) {
      const uint32_t cols = table->NumColumns();
      std::vector<double> values(n), dwells(n);
      for (uint32_t i = 0; i < n; ++i) {
        values[i] = NormalizeHopValue(data[i * cols]);
        // Fixed mode repeats fixedDwellTime_ unnormalised; variable mode normalises each stored
        // dwell.
        dwells[i] = mode == HOP_FIXED_DWELL ? fixedDwellTime_ : consts_->NormalizeHopDwTm(data[i * cols + 1]);
      }
      rc = DoBuild(n, values.data(), dwells.data());
      // Only a successful build clears the design flag.
      if (rc == ModRow::kOk) designNeeded_ = false;
    }
  } catch (const std::exception& e) {
    // An error row already set by validation or DoBuild is kept; otherwise the exception counts as
    // kBuildError.
    if (rc == ModRow::kOk) rc = ModRow::kBuildError;
    LOG_ERR("CArbHop::%s() (line %d): %s (%s).\n", function, __LINE__, GetErrMsgStr(rc), e.what());
  } catch (...) {
    if (rc == ModRow::kOk) rc = ModRow::kBuildError;
    LOG_ERR("CArbHop::%s() (line %d): %s (exception).\n", function, __LINE__, GetErrMsgStr(rc));
  }
  // Recorded in every outcome, so a success clears an earlier error.
  lastErr_ = rc;
  return rc;
}

// ---- chunked download ----

void CArbHop::DropStaging() {
  staged_.clear();
  stagedRows_.clear();
  // A null stagedFor_ means no staging is in progress.
  stagedFor_ = nullptr;
}

uint16_t CArbHop::PreDownload(DwlContext* ctx, uint32_t& itemSize, uint32_t& itemsPerChunk) {
  // The context's data type chooses the table.
  CHopTable* table = ctx != nullptr ? FindHopTable(ctx->dataType) : nullptr;
  if (table == nullptr) return ModRow::kAssertionFailed;
  // A download started afresh discards any earlier staging.
  DropStaging();
  ctx->progress = 0;
  itemSize = table->RowSz();
  itemsPerChunk = 1;
  // The byte length must be whole rows: 48 bytes are 3 variable-dwell rows, while 40 bytes are
  // refused.
  if (ctx->totalLength % table->RowSz() != 0) return ModRow::kIllegalTable;
  const uint32_t rows = ctx->totalLength / table->RowSz();
  if (rows < MinHopTableLen(table->DwellMode()) || rows > MaxHopTableLen(table->DwellMode())) {
    return ModRow::kIllegalTable;
  }
  // A zeroed staging table plus one arrival flag per row.
  staged_.assign(size_t{rows} * table->NumColumns(), 0.0);
  stagedRows_.assign(rows, false);
  stagedFor_ = table;
  return ModRow::kOk;
}

uint16_t CArbHop::DwonloadItemsChunk(const uint8_t* data, uint32_t count, uint32_t firstItem, DwlContext* ctx) {
  CHopTable* table = ctx != nullptr ? FindHopTable(ctx->dataType) : nullptr;
  if (table == nullptr || (data == nullptr && count != 0)) return ModRow::kAssertionFailed;
  // Chunks must target the staged table and fit inside it; the 64-bit sum keeps firstItem + count
  // from wrapping.
  if (stagedFor_ != table || uint64_t{firstItem} + count > stagedRows_.size()) {
    ctx->progress = 2;
    return ModRow::kInvalidDataSize;
  }
  if (count == 0) return ModRow::kOk;
  // Bit 0 of the context's byte order set means PC layout.
  const bool native = (ctx->byteOrder & 1) == 0;
  const uint32_t cols = table->NumColumns();
  for (uint32_t r = 0; r < count; ++r) {
    for (uint32_t c = 0; c < cols; ++c) {
      // Each double is converted on arrival, so staged_ always holds instrument layout.
      staged_[size_t{firstItem + r} * cols + c] = ReadDouble(data + (size_t{r} * cols + c) * sizeof(double), native);
    }
    // Rows may arrive in any order; a repeated row overwrites the earlier one.
    stagedRows_[firstItem + r] = true;
  }
  if (ctx->progress == 0) ctx->progress = 1;
  return ModRow::kOk;
}

uint16_t CArbHop::EndDownload(DwlContext* ctx) {
  CHopTable* table = ctx != nullptr ? FindHopTable(ctx->dataType) : nullptr;
  if (table == nullptr) return ModRow::kAssertionFailed;
  uint16_t rc = ModRow::kOk;
  const auto rows = static_cast<uint32_t>(stagedRows_.size());
  // Commit needs the same table, no earlier chunk failure, and every row flagged as arrived.
  if (stagedFor_ != table || ctx->progress == 2 || std::find(stagedRows_.begin(), stagedRows_.end(), false) !=
                                                       stagedRows_.end()) {
    rc = ModRow::kInvalidDataSize;
  } else {
    // The staged data is native now, so it is validated as such.
    rc = ValidateHopTable(staged_.data(), rows, table->DwellMode(), true);
    if (rc == ModRow::kOk) {
      // Flag 0 because staged_ is already converted; SetTable validates again and may find nothing
      // changed.
      const uint16_t stored = table->SetTable(*this, staged_.data(), rows, 0);
      if (stored == 2) {
        // SetTable has already recorded why it failed.
        rc = lastErr_;
      } else if (stored == 1) {
        // A changed table drops the built wave.
        ClearTempInfo();
        designNeeded_ = true;
      }
    }
  }
  if (rc != ModRow::kOk) {
    ctx->progress = 2;
    lastErr_ = rc;
  }
  // Staging is dropped whatever the outcome, so a failure leaves the stored table as it was.
  DropStaging();
  return rc;
}

// The restore flag is not consulted; only the staging is discarded.
uint16_t CArbHop::AbortDownload(DwlContext* ctx, bool) {
  CHopTable* table = ctx != nullptr ? FindHopTable(ctx->dataType) : nullptr;
  if (table == nullptr) return ModRow::kAssertionFailed;
  DropStaging();
  return ModRow::kOk;
}

}  // namespace KavorElectronics::WavGen
