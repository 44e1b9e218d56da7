/*
 * Keeps the parameters of an N-phase shift keying wave and turns them into a built design. Type 0
 * sends the symbol list through the single-channel hop engine apHop_, using a two-phase map made
 * from the two symbol levels. Every other type builds an I/Q wave through digIQMod_, from a fixed
 * phase map or from the user phase table. Setters that change anything call ClearTempInfo, which
 * resets both engines and marks a design as needed; DesignWave validates the parameters before it
 * creates the map. User tables come in through SetUserTable or through a chunked download that is
 * staged in userStage_ and then committed through SetUserTable.
 */
#include "wavgen/modulation/CArbNpsk.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "firmware/foundation/CError.h"
#include "firmware/foundation/FloatCompare.h"
#include "firmware/foundation/ke_util.h"
#include "wavgen/core/NumericHelpers.h"
#include "wavgen/digmod/CNPskModMap.h"
#include "wavgen/digmod/CPskModMap.h"
#include "wavgen/digmod/FixedPskModMaps.h"
#include "wavgen/digmod/ModIQList.h"
#include "wavgen/modulation/ConstRangeRow.h"
#include "wavgen/modulation/KeModRetCodeToErrNum.h"
#include "wavgen/modulation/ModErrRows.h"
#include "wavgen/modulation/UserTableRows.h"

namespace KavorElectronics::WavGen {

namespace {

// Bits per symbol for each type, indexed by NpskMod_t; 8PSK gives 3, so a symbol selects one of 8
// phases. SetModType does not read the last entry, because the user type takes its bits from the
// table length.
constexpr uint8_t kNpskTypeBits[] = {1, 1, 2, 2, 2, 3, 4, 1};

}  // namespace

// The base and both engines are initialized before ResetInfo, so the ClearTempInfo at its end
// resets engines that are already bound.
void CArbNpsk::Init(const IModulatConsts& consts, ::ILogger* logger) {
  CArbBsk::Init(consts, logger);
  apHop_.Init(consts, logger);
  digIQMod_.Init(consts, logger);
  ResetInfo();
}

void CArbNpsk::ResetInfo() {
  CArbBsk::ResetInfo();
  userTbl_.fill(0.0);
  userTblLen_ = 0;
  modType_ = NPSK_PSK;
  modLevel_ = 1;
  hiIqCompatibility_ = false;
  cwCtrl_ = CW_OFF;
  // Without constants only the carrier frequency is zeroed here; the tolerances and the symbol
  // rate keep what the base reset left.
  if (pConstants_ != nullptr) {
    maxRateTol_ = pConstants_->NpskDefRateTol();
    maxFreqTol_ = pConstants_->NpskDefFreqTol();
    maxPhaseGap_ = pConstants_->NpskDefPhaseGapTol();
    symbolsRate_ = pConstants_->NpskDefSymbolsRate();
    cwFreq_ = pConstants_->NpskDefCwFreq();
  } else {
    cwFreq_ = 0.0;
  }
  // Drops both engines' designs, so no build from earlier parameters stays in use.
  ClearTempInfo();
}

uint16_t CArbNpsk::LoadDefaultParams(NpskMod_t type) {
  ClearTempInfo();
  // The levels and the user table are loaded before SetModType, so for type 7 its bit count comes
  // from the new 8-entry table, which gives 3 bits.
  if (type == NPSK_PSK) symbolLevels = {DefSymbolLevel(BIT_0), DefSymbolLevel(BIT_1)};
  if (type == NPSK_USER) InitDefUserTbl();
  // SetModType returns 0 when the type is already current, and that is not an error; only 2
  // aborts, and its row is then the last error.
  if (SetModType(type) == 2) return GetLastErr();
  // The default list is built after the type is set, so its symbols fit modLevel_ bits.
  SetDefaultSymbolsList(modLevel_);
  cwShape_ = 0;
  marker_ = 1;
  symbolsRate_ = pConstants_ != nullptr ? pConstants_->NpskDefSymbolsRate() : 0.0;
  cwFreq_ = pConstants_ != nullptr ? pConstants_->NpskDefCwFreq() : 0.0;
  cwCtrl_ = CW_OFF;
  designNeeded_ = true;
  return ModRow::kOk;
}

uint16_t CArbNpsk::SetModType(NpskMod_t type) {
  // The current type returns 0 before any range check.
  if (type == modType_) return 0;
  if (type > NPSK_USER) {
    SetLastErr(ModRow::kIllegalArgument);
    return 2;
  }
  // Type 6 takes 4 bits, for example; type 7 takes the bit count that UserTableRows::BitsFor gives
  // for the current table length.
  modLevel_ = type == NPSK_USER ? UserTableRows::BitsFor(userTblLen_) : kNpskTypeBits[type];
  modType_ = type;
  ClearTempInfo();
  return 1;
}

uint16_t CArbNpsk::SetCwFreq(double freq) {
  // A value almost equal to the stored one skips the range check and hands kOk to StoreCwFreq.
  return StoreCwFreq(cwFreq_, freq, AlmostEqual(freq, cwFreq_) ? ModRow::kOk : ValidateCwFreq(freq));
}

// Every value other than CW_OFF is stored as CW_ON.
bool CArbNpsk::SetCwCtrl(CwCtrl_t ctrl) { return StoreSwitch(cwCtrl_, ctrl != CW_OFF ? CW_ON : CW_OFF); }

bool CArbNpsk::SetIqCompatibility(bool on) { return StoreSwitch(hiIqCompatibility_, on); }

const double* CArbNpsk::GetUserTable(uint32_t& count, uint32_t& rowSize) const {
  count = userTblLen_;
  // rowSize is the byte size of one phase; the pointer refers to this object's own storage.
  rowSize = sizeof(double);
  return userTbl_.data();
}

uint16_t CArbNpsk::SetUserTable(const double* phases, uint32_t count, bool native) {
  uint8_t bits = 0;
  // Validation comes first, so a rejected table leaves the stored table, its length and modLevel_
  // untouched.
  const uint16_t row = ValidateUserTable(phases, count, native, &bits);
  if (row != ModRow::kOk) {
    SetLastErr(row);
    return 2;
  }
  // A new length counts as a change even when every phase matches; entries from count onward keep
  // their old values.
  bool changed = count != userTblLen_;
  userTblLen_ = static_cast<uint16_t>(count);
  for (uint32_t i = 0; i < count; ++i) {
    // Each phase is read in the layout chosen by native and normalized before the exact
    // comparison, so a phase that normalizes to the stored value is not a change.
    const double v = NormalizeAngle(UserTableRows::Read(phases + i, native));
    if (v != userTbl_[i]) {
      userTbl_[i] = v;
      changed = true;
    }
  }
  // Only type 7 takes its bit count from the table; in the other types the table is stored but
  // modLevel_ keeps the type's bits.
  if (modType_ == NPSK_USER && modLevel_ != bits) {
    modLevel_ = bits;
    changed = true;
  }
  // Returns 0 when nothing changed, which leaves any design in place, and 1 after dropping the
  // designs.
  if (!changed) return 0;
  ClearTempInfo();
  return 1;
}

uint16_t CArbNpsk::ValidateUserTblLen(uint32_t count, uint8_t* bits) const {
  // bits is cleared before UserTableRows::ValidateLen checks the count.
  if (bits != nullptr) *bits = 0;
  return UserTableRows::ValidateLen(count, bits);
}

uint16_t CArbNpsk::ValidateUserTable(const double* phases, uint32_t count, bool native, uint8_t* bits) const {
  if (bits != nullptr) *bits = 1;
  // A null table is rejected only when rows are expected; with count 0 the length check decides.
  if (phases == nullptr && count != 0) return ModRow::kIllegalTable;
  const uint16_t row = ValidateUserTblLen(count, bits);
  if (row != ModRow::kOk) return row;
  // Every phase must be finite; the first NaN or infinity rejects the whole table.
  for (uint32_t i = 0; i < count; ++i) {
    if (!std::isfinite(UserTableRows::Read(phases + i, native))) return ModRow::kIllegalTable;
  }
  return ModRow::kOk;
}

void CArbNpsk::InitDefUserTbl() {
  std::array<double, 8> phases{};
  // Phases of 0, 45, 90 and so on up to 315 degrees, in native layout.
  for (size_t k = 0; k < phases.size(); ++k) phases[k] = 45.0 * static_cast<double>(k);
  // The table goes through SetUserTable, so in type 7 modLevel_ follows the 8 entries, and the
  // designs are dropped if anything changed.
  SetUserTable(phases.data(), static_cast<uint32_t>(phases.size()), true);
}

uint16_t CArbNpsk::LoadDemoUserTable(double* phases, uint32_t capacity, uint32_t* count) const {
  // A null buffer with capacity 0 is accepted and reports 0 phases.
  if (phases == nullptr && capacity != 0) return ModRow::kIllegalArgument;
  // At most 8 phases, spaced 360/n apart; capacity 4 gives 0, 90, 180 and 270. With n at 0 the
  // loop body, and its division, never runs.
  const uint32_t n = std::min<uint32_t>(capacity, 8);
  for (uint32_t i = 0; i < n; ++i) phases[i] = NormalizeAngle(i * (360.0 / n));
  if (count != nullptr) *count = n;
  return ModRow::kOk;
}

uint16_t CArbNpsk::ValidateNPSKParams() const {
  uint16_t row = ValidateTimedList();
  // Type 7 needs exactly 2^modLevel_ entries; with 3 bits the table must hold 8 phases, and any
  // other length fails.
  if (row == ModRow::kOk && modType_ == NPSK_USER && userTblLen_ != (uint32_t{1} << modLevel_)) {
    row = ModRow::kIllegalTable;
  }
  // Type 0 always needs a carrier frequency in range, since its script is built on cwFreq_; the
  // I/Q types check it only when the carrier is on.
  if (row == ModRow::kOk && (modType_ == NPSK_PSK || cwCtrl_ == CW_ON)) row = ValidateCwFreq(cwFreq_);
  return row;
}

std::unique_ptr<ModCore::IDigModMap> CArbNpsk::CreateMap() const {
  using namespace ModCore;
  switch (modType_) {
    case NPSK_PSK:
      // Type 0 maps bit 0 and bit 1 to the two normalized symbol levels.
      return std::make_unique<CPskModMap>(NormalizeSymbolLevel(symbolLevels[BIT_0]),
                                          NormalizeSymbolLevel(symbolLevels[BIT_1]), nullptr);
    case NPSK_BPSK: return std::make_unique<CBPSKModMap>(pLogger_);
    case NPSK_QPSK: return std::make_unique<CQPSKModMap>(pLogger_);
    case NPSK_OQPSK: return std::make_unique<COQPSKModMap>(pLogger_);
    case NPSK_DQPSK: return std::make_unique<CPI4DQPSKModMap>(pLogger_);
    case NPSK_8PSK: return std::make_unique<C8PSKModMap>(pLogger_);
    case NPSK_16PSK: return std::make_unique<C16PSKModMap>(pLogger_);
    case NPSK_USER: {
      // The user phases are normalized into a local array sized for the largest table, and only
      // the first userTblLen_ are handed to the map.
      std::array<double, kMaxUserTblLen> phases{};
      for (uint32_t i = 0; i < userTblLen_; ++i) phases[i] = NormalizeAngle(userTbl_[i]);
      return std::make_unique<CNPskModMap>(phases.data(), userTblLen_, pLogger_);
    }
  }
  // Reached only for a type value that SetModType would reject.
  throw CError(ModRow::kIllegalArgument, __LINE__);
}

uint16_t CArbNpsk::DesignWave(uint16_t) {
  // RunMappedDesign gets the class name, a flag, the parameter check and the build step; the build
  // step creates a fresh map on each call.
  return RunMappedDesign(
      "CArbNpsk", false, [this] { return ValidateNPSKParams(); },
      [this]() -> uint16_t {
        const std::unique_ptr<ModCore::IDigModMap> map = CreateMap();
        uint32_t result = 0;
        // Type 0 builds a single-channel script on the carrier from the bit rate and the rate and
        // frequency tolerances.
        if (!IsIQModulation()) {
          result = apHop_.BuildScript(cwFreq_, symbolsList_.get(), symbolsListLen_, *map, GetBitsRate(),
                                      static_cast<double>(GetMaxRateTol()), static_cast<double>(GetMaxFreqTol()));
        } else {
          // With the carrier off, the I/Q wave is built at baseband, with carrier 0.
          const double cw = cwCtrl_ == CW_ON ? cwFreq_ : 0.0;
          // Offset QPSK plays two map entries per symbol period.
          const double entryRate = modType_ == NPSK_OQPSK ? 2.0 * symbolsRate_ : symbolsRate_;
          const ModCore::ModIQList list(*map, symbolsList_.get(), symbolsListLen_);
          // With symbolsRate_ at 1e4, offset QPSK hands the engine 2e4 entries per second. The
          // compatibility flag selects kIQCompatible instead of kIQPlain.
          result = digIQMod_.BuildWave(list, entryRate,
                                       hiIqCompatibility_ ? ModCore::CDigIQMod::kIQCompatible
                                                          : ModCore::CDigIQMod::kIQPlain,
                                       cw);
        }
        // Any engine code that does not convert to kOk is reported as kBuildError rather than as
        // the engine's own row.
        return KeModRetCodeToErrNum(result) == ModRow::kOk ? ModRow::kOk : ModRow::kBuildError;
      });
}

void CArbNpsk::ClearTempInfo() {
  // Both engines are reset whatever the type, so switching between type 0 and the I/Q types leaves
  // no stale design.
  apHop_.ResetInfo();
  digIQMod_.ResetInfo();
  designNeeded_ = true;
}

uint8_t CArbNpsk::ShouldSetOutputSettings(float* ampl, float* offs) const {
  // The output settings, the sample clock and sequencer use all come from the engine the current
  // type builds with.
  return static_cast<uint8_t>(IsIQModulation() ? digIQMod_.ShouldSetOutputSettings(ampl, offs)
                                               : apHop_.ShouldSetOutputSettings(ampl, offs));
}

double CArbNpsk::GetSclk() const { return IsIQModulation() ? digIQMod_.GetSclk() : apHop_.GetSclk(); }

bool CArbNpsk::IsSequencerUsed() const {
  if (!IsIQModulation()) return apHop_.IsSequencerUsed();
  // The I/Q wave uses the sequencer when either axis does.
  return digIQMod_.IsSequencerUsed(I) || digIQMod_.IsSequencerUsed(Q);
}

bool CArbNpsk::GetSyncPos(uint8_t axis, uint32_t& segment, uint32_t& offset, uint32_t& line) const {
  if (!IsIQModulation()) {
    // Without a marker the place is reported as zeros; the return value still tells whether the
    // sequencer is used.
    if (!apHop_.GetMarkerInfo(&line, nullptr, &segment, &offset)) segment = offset = line = 0;
    return apHop_.IsSequencerUsed();
  }
  // Only 0 selects I; every other axis value selects Q.
  const IQAxis a = axis == 0 ? I : Q;
  if (!digIQMod_.GetMarkerInfo(a, &line, nullptr, &segment, &offset)) segment = offset = line = 0;
  return digIQMod_.IsSequencerUsed(a);
}

uint32_t CArbNpsk::GetMarkerOffset() const {
  const uint32_t offset = CArbBsk::GetMarkerOffset();
  // Offset QPSK doubles the base offset, so 5 becomes 10, matching its two map entries per symbol.
  return modType_ == NPSK_OQPSK ? 2 * offset : offset;
}

uint16_t CArbNpsk::CopyInfo(const CArbNpsk& other) {
  // Copying onto itself changes nothing and returns 0.
  if (&other == this) return 0;
  uint16_t rc = CopyArbBskInfo(other);
  if (cwFreq_ != other.cwFreq_ || cwCtrl_ != other.cwCtrl_) {
    cwFreq_ = other.cwFreq_;
    cwCtrl_ = other.cwCtrl_;
    // rc is raised to at least 1, but a higher value from the base copy is kept.
    rc = std::max<uint16_t>(rc, 1);
  }
  if (modType_ != other.modType_ || modLevel_ != other.modLevel_ || userTblLen_ != other.userTblLen_ ||
      hiIqCompatibility_ != other.hiIqCompatibility_) {
    modType_ = other.modType_;
    modLevel_ = other.modLevel_;
    userTblLen_ = other.userTblLen_;
    hiIqCompatibility_ = other.hiIqCompatibility_;
    rc = std::max<uint16_t>(rc, 1);
  }
  // The comparison runs after userTblLen_ has taken the other's length and covers that many
  // entries; when they differ, the whole array is copied.
  if (userTblLen_ != 0 && !std::equal(userTbl_.begin(), userTbl_.begin() + userTblLen_, other.userTbl_.begin())) {
    userTbl_ = other.userTbl_;
    rc = std::max<uint16_t>(rc, 1);
  }
  // Each engine is compared before it is copied, so the result reports the difference; the copy
  // itself always runs.
  if (!apHop_.IsEqual(other.apHop_)) rc = std::max<uint16_t>(rc, 1);
  apHop_.CopyInfo(other.apHop_);
  if (!digIQMod_.IsEqual(other.digIQMod_)) rc = std::max<uint16_t>(rc, 1);
  digIQMod_.CopyInfo(other.digIQMod_);
  return rc;
}

// Without constants the list length falls back to a minimum of 2, a maximum of 256 and a default
// of 8.
uint32_t CArbNpsk::GetMinSymbolsListLen() const { return pConstants_ ? pConstants_->NpskMinTblLen() : 2; }
uint32_t CArbNpsk::GetMaxSymbolsListLen() const { return pConstants_ ? pConstants_->NpskMaxTblLen() : 256; }
uint32_t CArbNpsk::GetDefSymbolsListLen() const { return pConstants_ ? pConstants_->NpskDefTblLen() : 8; }

uint16_t CArbNpsk::ValidateSymbolsRate(double rate) const {
  // The accepted range comes from the constants' NPSK minimum and maximum symbol rates.
  return ConstRangeRow(pConstants_, rate, &IModWavConsts::NpskMinSymbolsRate, &IModWavConsts::NpskMaxSymbolsRate);
}

uint16_t CArbNpsk::ValidateCwFreq(double freq) const {
  return ConstRangeRow(pConstants_, freq, &IModWavConsts::NpskMinCwFreq, &IModWavConsts::NpskMaxCwFreq);
}

// Symbol levels are phases, so they are normalized as angles.
double CArbNpsk::NormalizeSymbolLevel(double level) const { return NormalizeAngle(level); }

uint16_t CArbNpsk::ValidateSymbolLevel(double level) const {
  // Any finite phase is accepted, however large.
  return std::isfinite(level) ? ModRow::kOk : ModRow::kIllegalArgument;
}

// ---- chunked downloads ----

uint16_t CArbNpsk::PreDownload(DwlContext* ctx, uint32_t& itemSize, uint32_t& itemsPerChunk) {
  // Only the user-table data type is staged here; every other download, the symbol list included,
  // goes to the base class.
  if (ctx != nullptr && ctx->dataType == kUserTblDatType) {
    // The stage checks the row count with ValidateUserTblLen before any chunk arrives.
    return userStage_.Prepare(*ctx, itemSize, itemsPerChunk,
                              [this](uint32_t rows, uint8_t* bits) { return ValidateUserTblLen(rows, bits); });
  }
  return CArbBsk::PreDownload(ctx, itemSize, itemsPerChunk);
}

uint16_t CArbNpsk::DwonloadItemsChunk(const uint8_t* data, uint32_t count, uint32_t firstItem, DwlContext* ctx) {
  // Each chunk goes into the stage, not into userTbl_, so a partial download leaves the table in
  // use as it was.
  if (ctx != nullptr && ctx->dataType == kUserTblDatType) return userStage_.Take(data, count, firstItem, *ctx);
  return CArbBsk::DwonloadItemsChunk(data, count, firstItem, ctx);
}

uint16_t CArbNpsk::EndDownload(DwlContext* ctx) {
  if (ctx == nullptr || ctx->dataType != kUserTblDatType) return CArbBsk::EndDownload(ctx);
  // The staged rows are committed through SetUserTable in native layout, so they get the same
  // checks, normalization and design reset; a rejected table reports SetUserTable's row.
  const uint16_t row = userStage_.Commit(*ctx, [this](const double* values, uint32_t rows) {
    return SetUserTable(values, rows, true) == 2 ? GetLastErr() : ModRow::kOk;
  });
  // A failed commit is also recorded as the last error.
  if (row != ModRow::kOk) SetLastErr(row);
  return row;
}

uint16_t CArbNpsk::AbortDownload(DwlContext* ctx, bool restore) {
  if (ctx == nullptr || ctx->dataType != kUserTblDatType) return CArbBsk::AbortDownload(ctx, restore);
  // Dropping the staged rows leaves the table in use untouched, and the call returns kOk.
  userStage_.Drop();
  return ModRow::kOk;
}

}  // namespace KavorElectronics::WavGen
