/*
 * Implements amplitude hopping on the shared hop base: hop values are carrier amplitudes checked
 * against the AHop amplitude range, and a build hands the object's own carrier frequency, the
 * amplitudes and the dwell times to the CAPHop engine's BuildScript. Init creates the two hop
 * tables, initializes the engine and then runs ResetInfo, which loads constants-based defaults.
 * ResetInfo, LoadDefaultParams and SetCwFreq mark a design as needed. ClearTempInfo also resets
 * the engine, dropping any built script. Every range getter ignores the dwell mode, reads the AHop
 * constants and returns 0 without constants.
 */
#include "wavgen/modulation/CArbAmpHop.h"

#include <algorithm>
#include <cmath>

#include "firmware/foundation/FloatCompare.h"
#include "wavgen/modulation/KeModRetCodeToErrNum.h"
#include "wavgen/modulation/ModErrRows.h"

namespace KavorElectronics::WavGen {

// ResetInfo runs last so that the engine it resets is already initialized and the default tables
// it sets go into tables that already exist.
void CArbAmpHop::Init(const IModulatConsts& consts, ::ILogger* logger) {
  CArbHop::Init(consts, logger);
  CreateTables(17, 18);  // DDT_AHOP_FIXED_TBL, DDT_AHOP_VAR_TBL
  engine_.Init(consts, logger);
  ResetInfo();
}

void CArbAmpHop::ResetInfo() {
  CArbHop::ResetInfo();
  // Without constants only the carrier is zeroed; tolerances, fixed dwell and tables keep whatever
  // the base reset left.
  if (consts_ != nullptr) {
    fixedDwellTime_ = DefHopDwellTime(HOP_FIXED_DWELL);
    cwFreq_ = consts_->AHopDefCwFreq();
    maxDwTmTol_ = consts_->AHopDefDwtmTol();
    maxFreqTol_ = consts_->AHopDefFreqTol();
    maxPhaseGap_ = consts_->AHopDefPhaseGapTol();
    SetDefaultFixedHopTable();
    SetDefaultVarHopTable();
  } else {
    cwFreq_ = 0.0;
  }
  ClearTempInfo();
}

void CArbAmpHop::ClearTempInfo() {
  engine_.ResetInfo();
  designNeeded_ = true;
}

// The engine's result is narrowed to uint8_t unchanged.
uint8_t CArbAmpHop::ShouldSetOutputSettings(float* ampl, float* offs) const {
  return static_cast<uint8_t>(engine_.ShouldSetOutputSettings(ampl, offs));
}

// Returns 0 when nothing changed, 1 when anything changed and 2 when the base copy fails. On 2 it
// returns at once, so the carrier and engine are left untouched. Example: base returns 0, the
// carriers match but the engines differ, so the result is 1.
uint16_t CArbAmpHop::CopyInfo(const CArbAmpHop& src) {
  if (&src == this) return 0;
  uint16_t rc = CopyBaseArbHopInfo(src);
  if (rc == 2) return 2;
  if (cwFreq_ != src.cwFreq_) {
    cwFreq_ = src.cwFreq_;
    if (rc == 0) rc = 1;
  }
  // Equality is read before CopyInfo overwrites the engine; read afterwards, it would always
  // report no change.
  const bool equal = engine_.IsEqual(src.engine_);
  engine_.CopyInfo(src.engine_);
  return rc != 0 ? rc : (equal ? 0 : 1);
}

uint16_t CArbAmpHop::SetCwFreq(double freq) {
  // A value almost equal to the current carrier counts as no change and is not validated.
  if (AlmostEqual(freq, cwFreq_)) return 0;
  const uint16_t rc = ValidateCwFreq(freq);
  if (rc != ModRow::kOk) {
    // On failure the row is kept in lastErr_ and the carrier is unchanged.
    lastErr_ = rc;
    return 2;
  }
  cwFreq_ = freq;
  designNeeded_ = true;
  return 1;
}

uint16_t CArbAmpHop::ValidateCwFreq(double freq) const {
  if (consts_ == nullptr) return ModRow::kAssertionFailed;
  // Non-finite values are rejected first; BetweenOrAlmostEqual then accepts values lying a float
  // tolerance outside the bounds.
  if (!std::isfinite(freq) || !BetweenOrAlmostEqual(consts_->AHopMinCwFreq(), freq, consts_->AHopMaxCwFreq())) {
    return ModRow::kIllegalArgument;
  }
  return ModRow::kOk;
}

uint16_t CArbAmpHop::ValidateAmplitude(double ampl) const {
  if (consts_ == nullptr) return ModRow::kAssertionFailed;
  if (!std::isfinite(ampl) || !BetweenOrAlmostEqual(consts_->AHopMinAmpl(), ampl, consts_->AHopMaxAmpl())) {
    return ModRow::kIllegalArgument;
  }
  return ModRow::kOk;
}

double CArbAmpHop::NormalizeHopValue(double value) const {
  return consts_ != nullptr ? consts_->NormalizeHopAmpl(value) : value;
}

// The range check applies to the normalized value, so table entries are judged after
// NormalizeHopAmpl.
uint16_t CArbAmpHop::ValidateHopValue(double value) const { return ValidateAmplitude(NormalizeHopValue(value)); }

uint16_t CArbAmpHop::ValidateHopRange(double minValue, double maxValue) const {
  // Unlike ValidateHopValue, the bounds are validated as given, without normalization.
  for (double v : {minValue, maxValue}) {
    const uint16_t rc = ValidateAmplitude(v);
    if (rc != ModRow::kOk) return rc;
  }
  if (minValue > maxValue || maxValue == 0.0) return ModRow::kIllegalArgument;
  return ModRow::kOk;
}

bool CArbAmpHop::GetSyncPos(uint32_t& segment, uint32_t& offset, uint32_t& seqLine) const {
  // When the engine has no marker, all three outputs are zeroed; the sequencer flag is returned
  // either way.
  if (!engine_.GetMarkerInfo(&seqLine, nullptr, &segment, &offset)) segment = offset = seqLine = 0;
  return engine_.IsSequencerUsed();
}

uint16_t CArbAmpHop::DoBuild(uint32_t n, const double* ampls, const double* dwells) {
  // The phase table is passed as null, and the engine's return code is mapped to an error row.
  return KeModRetCodeToErrNum(engine_.BuildScript(cwFreq_, n, ampls, nullptr, dwells,
                                                  static_cast<double>(maxDwTmTol_), static_cast<double>(maxFreqTol_)));
}

void CArbAmpHop::LoadDefaultParams(dwellMode_t mode) {
  ClearTempInfo();
  // Any mode other than HOP_VAR_DWELL falls back to fixed dwell, and only the selected mode's
  // table is reset.
  dwellMode_ = mode == HOP_VAR_DWELL ? HOP_VAR_DWELL : HOP_FIXED_DWELL;
  cwShapeId_ = 0;
  if (hopTables_[dwellMode_]) hopTables_[dwellMode_]->Reset();
  if (dwellMode_ == HOP_VAR_DWELL) {
    SetDefaultVarHopTable();  // rounded to the carrier held now
  } else {
    SetDefaultFixedHopTable();
    fixedDwellTime_ = DefHopDwellTime(HOP_FIXED_DWELL);
  }
  // The carrier is replaced after the tables are rebuilt, so the variable default table was
  // computed with the carrier held before this call. The value comes from DefCwFreq, not from
  // ResetInfo's AHopDefCwFreq.
  cwFreq_ = consts_ != nullptr ? consts_->DefCwFreq() : 0.0;
  designNeeded_ = true;
}

uint16_t CArbAmpHop::LoadDemoFixHopTbl(double* values, uint32_t capacity, uint32_t& n) {
  n = 0;
  // A capacity of 0 succeeds with n = 0; a null array with room fails.
  if (values == nullptr || capacity == 0) return capacity > 0 ? ModRow::kIllegalArgument : ModRow::kOk;
  if (consts_ == nullptr) return ModRow::kAssertionFailed;
  std::fill_n(values, capacity, 0.0);
  n = std::min(DefHopTableLen(HOP_FIXED_DWELL), capacity);
  const double t = fixedDwellTime_;
  const double tmax = consts_->AHopMaxDwellTm();
  // This trims n so that the total dwell fits. Example: t = 4, tmax = 10, n = 3 gives 12 > 10, so
  // n = floor(2.5) = 2.
  if (n * t > tmax) n = static_cast<uint32_t>(std::floor(tmax / t));
  if (n == 0) n = 1;
  const double amin = MinHopValue(HOP_FIXED_DWELL);
  // The values rise evenly and the last one equals the maximum. Example: min 0, max 2, n = 3 gives
  // 2/3, 4/3, 2.
  const double step = (MaxHopValue(HOP_FIXED_DWELL) - amin) / n;
  for (uint32_t i = 0; i < n; ++i) values[i] = (i + 1) * step + amin;
  return ModRow::kOk;
}

uint16_t CArbAmpHop::LoadDemoVarHopTbl(double (*rows)[2], uint32_t capacity, uint32_t& n) {
  n = 0;
  if (rows == nullptr || capacity == 0) return capacity > 0 ? ModRow::kIllegalArgument : ModRow::kOk;
  if (consts_ == nullptr) return ModRow::kAssertionFailed;
  for (uint32_t i = 0; i < capacity; ++i) rows[i][0] = rows[i][1] = 0.0;
  n = std::max<uint32_t>(DefHopTableLen(HOP_VAR_DWELL), 1);
  n = std::min(n, capacity);
  const double amin = MinHopValue(HOP_VAR_DWELL), amax = MaxHopValue(HOP_VAR_DWELL);
  const double fc = cwFreq_;
  double tmin = MinHopDwellTime(HOP_VAR_DWELL);
  const double tmax = MaxHopDwellTime(HOP_VAR_DWELL);
  // A zero minimum would let any row count fit, so a thousandth of tmax is used instead.
  if (tmin == 0.0) tmin = tmax / 1000.0;
  // The most rows whose dwell times 1, 2, ..., n x tmin fit.
  double c = 1.0;
  // Counts down to the largest n with n(n+1)/2 times tmin within tmax. Example: tmin 1, tmax 10,
  // start 8: c = 36, 28, 21, 15, then 10 fits, so n = 4.
  for (; n > 0; --n) {
    c = n * (n + 1) / 2.0;
    if (c * tmin <= tmax) break;
  }
  // This happens only when a single row (c = 1) does not fit. The rows stay zeroed and n is 0.
  if (n == 0 || c * tmin > tmax) {
    n = 0;
    return ModRow::kUndefined;
  }
  // A whole number of carrier cycles per dwell unit.
  const double t0 = DefHopDwellTime(HOP_VAR_DWELL);
  const double d = consts_->NormalizeHopDwTm(t0);
  double t = t0;
  // Scales t so that d times fc becomes a whole number. Example: d = 2.3, fc = 1 gives t = t0
  // times 2/2.3.
  if (fc > 0.0 && d > 0.0) t = t0 * (std::floor(d * fc + 0.5) / fc) / d;
  if (t < tmin) t = tmin;
  // Caps t so that the total c times t, with c the sum of the multipliers 1..n, stays within tmax.
  if (tmax / c < t) t = tmax / c;
  const double step = (amax - amin) / n;
  double sum = 0.0;
  for (uint32_t i = 0; i < n; ++i) {
    rows[i][0] = (i + 1) * step + amin;
    rows[i][1] = (i + 1) * t;
    sum += rows[i][1];
  }
  // If the accumulated dwell still exceeds tmax, all dwells shrink in proportion.
  if (sum > tmax) {
    for (uint32_t i = 0; i < n; ++i) rows[i][1] *= tmax / sum;
  }
  return ModRow::kOk;
}

// The mode is ignored: both modes use the variable-table length constants, and the default hop
// value is the maximum amplitude.
uint32_t CArbAmpHop::MaxHopTableLen(dwellMode_t) const { return consts_ ? consts_->AHopMaxVarHopTblLen() : 0; }
uint32_t CArbAmpHop::MinHopTableLen(dwellMode_t) const { return consts_ ? consts_->AHopMinVarHopTblLen() : 0; }
uint32_t CArbAmpHop::DefHopTableLen(dwellMode_t) const { return consts_ ? consts_->AHopDefVarHopTblLen() : 0; }
double CArbAmpHop::MaxHopDwellTime(dwellMode_t) const { return consts_ ? consts_->AHopMaxDwellTm() : 0.0; }
double CArbAmpHop::MinHopDwellTime(dwellMode_t) const { return consts_ ? consts_->AHopMinDwellTm() : 0.0; }
double CArbAmpHop::DefHopDwellTime(dwellMode_t) const { return consts_ ? consts_->AHopDefDwellTm() : 0.0; }
double CArbAmpHop::MaxHopValue(dwellMode_t) const { return consts_ ? consts_->AHopMaxAmpl() : 0.0; }
double CArbAmpHop::MinHopValue(dwellMode_t) const { return consts_ ? consts_->AHopMinAmpl() : 0.0; }
double CArbAmpHop::DefHopValue(dwellMode_t) const { return consts_ ? consts_->AHopMaxAmpl() : 0.0; }

}  // namespace KavorElectronics::WavGen
