/*
 * Keeps the parameters of a quadrature amplitude modulation wave and builds it through the I/Q
 * engine digIQMod_ alone. The type selects a fixed 16-, 64- or 256-point map, or a user table of
 * (I, Q) points. SetUserTable scales that table so its largest point has magnitude 1, and
 * CreateMap turns each point into a magnitude and an angle. Changes that affect the wave call
 * ClearTempInfo, which resets the engine and marks a design as needed; DesignWave checks the
 * parameters before building. A user table can also arrive as a chunked download that is staged in
 * userStage_ and committed through SetUserTable.
 */
#include "wavgen/modulation/CArbNqam.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include "firmware/foundation/CError.h"
#include "firmware/foundation/FloatCompare.h"
#include "firmware/foundation/ke_util.h"
#include "wavgen/digmod/CGenericModMap.h"
#include "wavgen/digmod/CNQAMModMap.h"
#include "wavgen/digmod/ConstellPoint.h"
#include "wavgen/digmod/ModIQList.h"
#include "wavgen/modulation/ConstRangeRow.h"
#include "wavgen/modulation/KeModRetCodeToErrNum.h"
#include "wavgen/modulation/ModErrRows.h"
#include "wavgen/modulation/UserTableRows.h"

namespace KavorElectronics::WavGen {

namespace {

// Bits per symbol by NqamMod_t: 4, 6 and 8 for 16-, 64- and 256-QAM. SetModType gives the user
// type its bits from the table length instead.
constexpr uint8_t kNqamTypeBits[] = {4, 6, 8, 1};

// |I + jQ| without overflow: s sqrt((I/s)^2 + (Q/s)^2) with s the larger of |I| and |Q|.
double ScaledMagnitude(double i, double q) {
  // Dividing by the larger component keeps both ratios within [-1, 1], so their squares cannot
  // overflow. For (3e200, 4e200), s is 4e200, the ratios are 0.75 and 1, and the result is 1.25 ×
  // 4e200 = 5e200.
  const double s = std::max(std::fabs(i), std::fabs(q));
  // A zero point returns 0 instead of dividing by zero.
  if (s == 0.0) return 0.0;
  const double a = i / s, b = q / s;
  return s * std::sqrt(a * a + b * b);
}

// The plain magnitude, or the scaled one where the squares overflow.
double Magnitude(double i, double q) {
  const double sq = i * i + q * q;
  // The direct form is used while the sum of squares is finite; an overflow to infinity switches
  // to the scaled form.
  return std::isfinite(sq) ? std::sqrt(sq) : ScaledMagnitude(i, q);
}

}  // namespace

CArbNqam::CArbNqam() {
  // The tolerances start at 0 so an object without constants has defined values.
  maxRateTol_ = 0.0f;
  maxFreqTol_ = 0.0f;
  maxPhaseGap_ = 0.0f;
}

CArbNqam::CArbNqam(const IModulatConsts& consts, ::ILogger* logger) : CArbNqam() { CArbNqam::Init(consts, logger); }

void CArbNqam::Init(const IModulatConsts& consts, ::ILogger* logger) {
  // The constants are bound here directly, and ResetInfo runs last so its defaults are read from
  // them.
  pConstants_ = &consts;
  InitDigModData(logger);
  digIQMod_.Init(consts, logger);
  ResetInfo();
}

void CArbNqam::ResetInfo() {
  lastErr_ = 0;
  cwShape_ = 0;
  marker_ = 1;
  designNeeded_ = true;
  // The whole table is zeroed first, so without constants it stays empty with length 0.
  std::memset(userTbl_, 0, sizeof userTbl_);
  userTblLen_ = 0;
  digIQMod_.ResetInfo();
  modType_ = NQAM_16;
  modLevel_ = kNqamTypeBits[NQAM_16];
  cwCtrl_ = CW_OFF;
  hiIqCompatibility_ = false;
  if (pConstants_ != nullptr) {
    symbolsRate_ = pConstants_->NqamDefSymbolsRate();
    cwFreq_ = pConstants_->NqamDefCwFreq();
    maxRateTol_ = pConstants_->NqamDefRateTol();
    maxFreqTol_ = pConstants_->NqamDefFreqTol();
    maxPhaseGap_ = pConstants_->NqamDefPhaseGapTol();
    // With constants, the default list is made for 4 bits, matching 16-QAM, and the user table
    // gets the 16 points of 16-QAM.
    SetDefaultSymbolsList(4);
    InitDefUserTbl();
  } else {
    symbolsRate_ = 0.0;
    cwFreq_ = 0.0;
    maxRateTol_ = maxFreqTol_ = maxPhaseGap_ = 0.0f;
  }
}

uint16_t CArbNqam::LoadDefaultParams(NqamMod_t type) {
  // The engine is reset first, so no design from earlier parameters survives.
  digIQMod_.ResetInfo();
  designNeeded_ = true;
  cwShape_ = 0;
  marker_ = 1;
  symbolsRate_ = pConstants_ != nullptr ? pConstants_->NqamDefSymbolsRate() : 0.0;
  cwFreq_ = pConstants_ != nullptr ? pConstants_->NqamDefCwFreq() : 0.0;
  cwCtrl_ = CW_OFF;
  // The default table is written before SetModType, so type 3 derives its bits from 16 entries,
  // which gives 4 bits.
  if (type == NQAM_USER) InitDefUserTbl();
  // An unchanged type returns 0, which is not an error; only 2 returns its row.
  if (SetModType(type) == 2) return GetLastErr();
  SetDefaultSymbolsList(modLevel_);
  return ModRow::kOk;
}

uint16_t CArbNqam::SetModType(NqamMod_t type) {
  // The current type returns 0 before the range check; any value above 3 fails with
  // kIllegalArgument.
  if (type == modType_) return 0;
  if (type > NQAM_USER) {
    SetLastErr(ModRow::kIllegalArgument);
    return 2;
  }
  modLevel_ = type == NQAM_USER ? UserTableRows::BitsFor(userTblLen_) : kNqamTypeBits[type];
  modType_ = type;
  ClearTempInfo();
  return 1;
}

uint16_t CArbNqam::SetCwFreq(double freq) {
  // A value almost equal to the stored one skips the range check and hands kOk to StoreCwFreq.
  return StoreCwFreq(cwFreq_, freq, AlmostEqual(freq, cwFreq_) ? ModRow::kOk : ValidateCwFreq(freq));
}

bool CArbNqam::SetCwCtrl(CwCtrl_t ctrl) { return StoreSwitch(cwCtrl_, ctrl != CW_OFF ? CW_ON : CW_OFF); }

bool CArbNqam::SetIqCompatibility(bool on) { return StoreSwitch(hiIqCompatibility_, on); }

const CArbNqam::Point* CArbNqam::GetUserTable(uint32_t& count, uint32_t& rowSize) const {
  count = userTblLen_;
  // rowSize is the byte size of one (I, Q) point.
  rowSize = sizeof(Point);
  return userTbl_;
}

uint16_t CArbNqam::SetUserTable(const Point* points, uint32_t count, bool native) {
  uint8_t bits = 0;
  // Nothing is stored unless the whole table validates.
  const uint16_t row = ValidateUserTable(points, count, native, &bits);
  if (row != ModRow::kOk) {
    SetLastErr(row);
    return 2;
  }
  bool changed = count != userTblLen_;
  userTblLen_ = static_cast<uint16_t>(count);
  // The points are read into a temporary copy first, because scaling needs the largest magnitude
  // of all of them before any point is stored.
  std::vector<std::array<double, 2>> read(count);
  double m = 0.0;
  for (uint32_t k = 0; k < count; ++k) {
    read[k] = {UserTableRows::Read(&points[k][0], native), UserTableRows::Read(&points[k][1], native)};
    m = std::max(m, Magnitude(read[k][0], read[k][1]));
  }
  // Every point is divided by the largest magnitude, so (2, 0) and (0, 1) become (1, 0) and (0,
  // 0.5). An all-zero table, or one already at magnitude 1, is kept as read.
  if (m > 0.0 && m != 1.0) {
    for (auto& p : read) p = {p[0] / m, p[1] / m};
  }
  for (uint32_t k = 0; k < count; ++k) {
    // The comparison is exact and uses the scaled values.
    if (read[k][0] != userTbl_[k][0] || read[k][1] != userTbl_[k][1]) {
      userTbl_[k][0] = read[k][0];
      userTbl_[k][1] = read[k][1];
      changed = true;
    }
  }
  // Only the user type takes its bit count from the table; the fixed types keep theirs.
  if (modType_ == NQAM_USER && modLevel_ != bits) {
    modLevel_ = bits;
    changed = true;
  }
  // Returns 0 without a change, which keeps the design, and 1 after dropping it.
  if (!changed) return 0;
  ClearTempInfo();
  return 1;
}

uint16_t CArbNqam::ValidateUserTblLen(uint32_t count, uint8_t* bits) const {
  // bits starts at 1 before UserTableRows::ValidateLen checks the count.
  if (bits != nullptr) *bits = 1;
  return UserTableRows::ValidateLen(count, bits);
}

uint16_t CArbNqam::ValidateUserTable(const Point* points, uint32_t count, bool native, uint8_t* bits) const {
  if (bits != nullptr) *bits = 1;
  if (points == nullptr && count != 0) return ModRow::kIllegalTable;
  const uint16_t row = ValidateUserTblLen(count, bits);
  if (row != ModRow::kOk) return row;
  for (uint32_t k = 0; k < count; ++k) {
    if (!std::isfinite(UserTableRows::Read(&points[k][0], native)) || !std::isfinite(UserTableRows::Read(&points[k][1], native))) {
      return ModRow::kIllegalTable;
    }
  }
  return ModRow::kOk;
}

namespace {

// Point k of 16-QAM as (I, Q), through its magnitude and angle.
void Qam16Point(const ModCore::ConstellPoint* constell, uint32_t k, double (&p)[2]) {
  // The constellation stores each point as a magnitude and an angle in degrees; the angle is
  // converted to radians, then I = m cos a and Q = m sin a.
  const double a = constell[k].Argument * std::numbers::pi / 180.0;
  p[0] = constell[k].Magnitude * std::cos(a);
  p[1] = constell[k].Magnitude * std::sin(a);
}

}  // namespace

void CArbNqam::InitDefUserTbl() {
  // The 16-QAM map is built only to read its constellation, and it gets no logger.
  const ModCore::CNQAMModMap<16u> map(nullptr);
  const ModCore::ConstellPoint* constell = map.GetConstell(nullptr);
  // The table is written directly, not through SetUserTable, so it is neither scaled nor compared,
  // and neither modLevel_ nor the design state changes here.
  userTblLen_ = 16;
  for (uint32_t k = 0; k < 16; ++k) Qam16Point(constell, k, userTbl_[k]);
}

uint16_t CArbNqam::LoadDemoUserTable(Point* points, uint32_t capacity, uint32_t* count) const {
  // count is cleared first, so every early return reports 0 points.
  if (count != nullptr) *count = 0;
  if (points == nullptr && capacity != 0) return ModRow::kIllegalArgument;
  if (capacity == 0) return ModRow::kOk;
  const ModCore::CNQAMModMap<16u> map(nullptr);
  // At most the 16 points of 16-QAM are copied.
  const uint32_t n = std::min<uint32_t>(capacity, 16);
  for (uint32_t k = 0; k < n; ++k) Qam16Point(map.GetConstell(nullptr), k, points[k]);
  if (count != nullptr) *count = n;
  return ModRow::kOk;
}

uint16_t CArbNqam::ValidateNQAMParams() const {
  uint16_t row = ValidateTimedList();
  // The user type needs exactly 2^modLevel_ points; with 4 bits the table must hold 16.
  if (row == ModRow::kOk && modType_ == NQAM_USER && userTblLen_ != (uint32_t{1} << modLevel_)) {
    row = ModRow::kIllegalTable;
  }
  // The carrier frequency is checked only when the carrier is on; otherwise the wave is built at
  // baseband.
  if (row == ModRow::kOk && cwCtrl_ == CW_ON) row = ValidateCwFreq(cwFreq_);
  return row;
}

std::unique_ptr<ModCore::IDigModMap> CArbNqam::CreateMap() const {
  using namespace ModCore;
  switch (modType_) {
    case NQAM_16: return std::make_unique<CNQAMModMap<16u>>(pLogger_);
    case NQAM_64: return std::make_unique<CNQAMModMap<64u>>(pLogger_);
    case NQAM_256: return std::make_unique<CNQAMModMap<256u>>(pLogger_);
    case NQAM_USER: {
      std::vector<ConstellPoint> points(userTblLen_);
      for (uint32_t k = 0; k < userTblLen_; ++k) {
        const double i = userTbl_[k][0], q = userTbl_[k][1];
        // Each point becomes a magnitude and an atan2 angle in degrees; (0, 1) gives magnitude 1
        // at 90 degrees.
        points[k] = ConstellPoint(ScaledMagnitude(i, q), std::atan2(q, i) * 180.0 / std::numbers::pi);
      }
      // The map gets the local points array and the table length.
      return std::make_unique<CGenericModMap>(points.data(), userTblLen_, pLogger_);
    }
  }
  // Reached only for a type value outside the enum.
  throw CError(ModRow::kIllegalArgument, __LINE__);
}

uint16_t CArbNqam::DesignWave(uint16_t) {
  return RunMappedDesign(
      "CArbNqam", true, [this] { return ValidateNQAMParams(); },
      [this]() -> uint16_t {
        const std::unique_ptr<ModCore::IDigModMap> map = CreateMap();
        // With the carrier off, the wave is built at baseband, with carrier 0.
        const double cw = cwCtrl_ == CW_ON ? cwFreq_ : 0.0;
        const ModCore::ModIQList list(*map, symbolsList_.get(), symbolsListLen_);
        // The engine's converted code is returned as it is, not collapsed into one build error.
        return KeModRetCodeToErrNum(digIQMod_.BuildWave(
            list, symbolsRate_, hiIqCompatibility_ ? ModCore::CDigIQMod::kIQCompatible : ModCore::CDigIQMod::kIQPlain,
            cw));
      });
}

void CArbNqam::ClearTempInfo() {
  // Only the I/Q engine holds a design to drop.
  digIQMod_.ResetInfo();
  designNeeded_ = true;
}

uint8_t CArbNqam::ShouldSetOutputSettings(float* ampl, float* offs) const {
  return static_cast<uint8_t>(digIQMod_.ShouldSetOutputSettings(ampl, offs));
}

bool CArbNqam::IsSequencerUsed() const {
  // The wave uses the sequencer when either axis does.
  return digIQMod_.IsSequencerUsed(I) || digIQMod_.IsSequencerUsed(Q);
}

bool CArbNqam::GetSyncPos(uint8_t axis, uint32_t& segment, uint32_t& offset, uint32_t& line) const {
  // Only 0 selects I; any other value selects Q. Without a marker the place is reported as zeros.
  const IQAxis a = axis == 0 ? I : Q;
  if (!digIQMod_.GetMarkerInfo(a, &line, nullptr, &segment, &offset)) segment = offset = line = 0;
  return digIQMod_.IsSequencerUsed(a);
}

uint16_t CArbNqam::CopyInfo(const CArbNqam& other) {
  if (&other == this) return 0;
  // The shift-keying base state is copied first, and its result is the starting rc.
  uint16_t rc = CopyShiftKeyModInfo(other);
  if (userTblLen_ != other.userTblLen_ || modType_ != other.modType_ || modLevel_ != other.modLevel_ ||
      cwFreq_ != other.cwFreq_ || cwCtrl_ != other.cwCtrl_ || hiIqCompatibility_ != other.hiIqCompatibility_) {
    userTblLen_ = other.userTblLen_;
    modType_ = other.modType_;
    modLevel_ = other.modLevel_;
    cwFreq_ = other.cwFreq_;
    cwCtrl_ = other.cwCtrl_;
    hiIqCompatibility_ = other.hiIqCompatibility_;
    rc = std::max<uint16_t>(rc, 1);
  }
  // The table bytes are compared only while rc is still 0, since any earlier difference already
  // makes the answer 1. By then the lengths match, so the first userTblLen_ points are compared.
  if (rc == 0 && userTblLen_ != 0 &&
      std::memcmp(userTbl_, other.userTbl_, size_t{userTblLen_} * sizeof(Point)) != 0) {
    rc = 1;
  }
  // The whole array is copied in every case, entries past the length included.
  std::memcpy(userTbl_, other.userTbl_, sizeof userTbl_);
  // The engine is compared only while rc is 0, and it is copied in every case.
  if (rc == 0 && !digIQMod_.IsEqual(other.digIQMod_)) rc = 1;
  digIQMod_.CopyInfo(other.digIQMod_);
  return rc;
}

// Without constants the list length falls back to a minimum of 2, a maximum of 256 and a default
// of 8.
uint32_t CArbNqam::GetMinSymbolsListLen() const { return pConstants_ ? pConstants_->NqamMinTblLen() : 2; }
uint32_t CArbNqam::GetMaxSymbolsListLen() const { return pConstants_ ? pConstants_->NqamMaxTblLen() : 256; }
uint32_t CArbNqam::GetDefSymbolsListLen() const { return pConstants_ ? pConstants_->NqamDefTblLen() : 8; }

uint16_t CArbNqam::ValidateSymbolsRate(double rate) const {
  // The accepted range comes from the constants' NQAM minimum and maximum symbol rates.
  return ConstRangeRow(pConstants_, rate, &IModWavConsts::NqamMinSymbolsRate, &IModWavConsts::NqamMaxSymbolsRate);
}

uint16_t CArbNqam::ValidateCwFreq(double freq) const {
  return ConstRangeRow(pConstants_, freq, &IModWavConsts::NqamMinCwFreq, &IModWavConsts::NqamMaxCwFreq);
}

// ---- chunked downloads ----

uint16_t CArbNqam::PreDownload(DwlContext* ctx, uint32_t& itemSize, uint32_t& itemsPerChunk) {
  // Only the user-table data type is staged here; every other download goes to CShiftKeyMod.
  if (ctx != nullptr && ctx->dataType == kUserTblDatType) {
    return userStage_.Prepare(*ctx, itemSize, itemsPerChunk,
                              [this](uint32_t rows, uint8_t* bits) { return ValidateUserTblLen(rows, bits); });
  }
  return CShiftKeyMod::PreDownload(ctx, itemSize, itemsPerChunk);
}

uint16_t CArbNqam::DwonloadItemsChunk(const uint8_t* data, uint32_t count, uint32_t firstItem, DwlContext* ctx) {
  // Chunks go into the stage, so the table in use is untouched until the commit.
  if (ctx != nullptr && ctx->dataType == kUserTblDatType) return userStage_.Take(data, count, firstItem, *ctx);
  return CShiftKeyMod::DwonloadItemsChunk(data, count, firstItem, ctx);
}

uint16_t CArbNqam::EndDownload(DwlContext* ctx) {
  if (ctx == nullptr || ctx->dataType != kUserTblDatType) return CShiftKeyMod::EndDownload(ctx);
  const uint16_t row = userStage_.Commit(*ctx, [this](const double* values, uint32_t rows) {
    // The staged doubles are read as (I, Q) pairs and committed in native layout through
    // SetUserTable, so they are validated and scaled like any other table.
    return SetUserTable(reinterpret_cast<const Point*>(values), rows, true) == 2 ? GetLastErr() : ModRow::kOk;
  });
  // A failed commit is also recorded as the last error.
  if (row != ModRow::kOk) SetLastErr(row);
  return row;
}

uint16_t CArbNqam::AbortDownload(DwlContext* ctx, bool restore) {
  if (ctx == nullptr || ctx->dataType != kUserTblDatType) return CShiftKeyMod::AbortDownload(ctx, restore);
  // Dropping the staged rows leaves the table in use untouched, and the call returns kOk.
  userStage_.Drop();
  return ModRow::kOk;
}

}  // namespace KavorElectronics::WavGen
