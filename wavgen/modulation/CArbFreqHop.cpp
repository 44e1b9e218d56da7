/*
 * Implements frequency hopping on the shared hop base: hop values are carrier frequencies checked
 * against the FHop carrier range. Tables pass the base checks and then a frequency-ratio test by
 * the CFreqHop engine. A build calls BuildWave with the dwell, frequency and phase-gap tolerances.
 * Init creates the two tables, initializes the engine and then runs ResetInfo. Each demo loader
 * fills rows with multiples of one step frequency. The step is adjusted so that each dwell holds a
 * whole number of carrier cycles.
 */
#include "wavgen/modulation/CArbFreqHop.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "firmware/foundation/FloatCompare.h"
#include "wavgen/core/RetCode.h"
#include "wavgen/modulation/KeModRetCodeToErrNum.h"
#include "wavgen/modulation/ModErrRows.h"

namespace KavorElectronics::WavGen {

void CArbFreqHop::Init(const IModulatConsts& consts, ::ILogger* logger) {
  CArbHop::Init(consts, logger);
  CreateTables(15, 16);  // DDT_FHOP_FIXED_TBL, DDT_FHOP_VAR_TBL
  engine_.Init(consts, logger);
  ResetInfo();
}

void CArbFreqHop::ResetInfo() {
  CArbHop::ResetInfo();
  // Without constants nothing but ClearTempInfo runs.
  if (consts_ != nullptr) {
    fixedDwellTime_ = DefHopDwellTime(HOP_FIXED_DWELL);
    maxDwTmTol_ = consts_->FHopDefDwtmTol();
    maxFreqTol_ = consts_->FHopDefFreqTol();
    maxPhaseGap_ = consts_->FHopDefPhaseGapTol();
    SetDefaultFixedHopTable();
    SetDefaultVarHopTable();
  }
  ClearTempInfo();
}

void CArbFreqHop::ClearTempInfo() {
  engine_.ResetInfo();
  designNeeded_ = true;
}

uint8_t CArbFreqHop::ShouldSetOutputSettings(float* ampl, float* offs) const {
  return static_cast<uint8_t>(engine_.ShouldSetOutputSettings(ampl, offs));
}

uint16_t CArbFreqHop::CopyInfo(const CArbFreqHop& src) {
  if (&src == this) return 0;
  // A base result of 2 returns at once. Engine equality is read before Copy overwrites it.
  const uint16_t rc = CopyBaseArbHopInfo(src);
  if (rc == 2) return 2;
  const bool equal = engine_.IsEqual(src.engine_);
  engine_.Copy(src.engine_);
  return rc != 0 ? rc : (equal ? 0 : 1);
}

bool CArbFreqHop::GetSyncPos(uint32_t& segment, uint32_t& offset, uint32_t& seqLine) const {
  if (!engine_.GetMarkerInfo(&seqLine, nullptr, &segment, &offset)) segment = offset = seqLine = 0;
  return engine_.IsSequencerUsed();
}

double CArbFreqHop::NormalizeHopValue(double value) const {
  return consts_ != nullptr ? consts_->NormalizeHopFreq(value) : value;
}

uint16_t CArbFreqHop::ValidateCwFreq(double freq) const {
  if (consts_ == nullptr) return ModRow::kAssertionFailed;
  if (!std::isfinite(freq) || !BetweenOrAlmostEqual(consts_->FHopMinCwFreq(), freq, consts_->FHopMaxCwFreq())) {
    return ModRow::kIllegalArgument;
  }
  return ModRow::kOk;
}

uint16_t CArbFreqHop::ValidateHopValue(double value) const { return ValidateCwFreq(NormalizeHopValue(value)); }

// Both bounds go through ValidateHopValue, so they are normalized, then checked for order.
uint16_t CArbFreqHop::ValidateHopRange(double minValue, double maxValue) const {
  for (double v : {minValue, maxValue}) {
    const uint16_t rc = ValidateHopValue(v);
    if (rc != ModRow::kOk) return rc;
  }
  return minValue > maxValue ? ModRow::kIllegalArgument : ModRow::kOk;
}

uint16_t CArbFreqHop::RatioCheck(const void* data, uint32_t n, uint32_t cols, bool native) const {
  // An empty table passes even without constants.
  if (n == 0) return ModRow::kOk;
  if (consts_ == nullptr) return ModRow::kAssertionFailed;
  const auto* bytes = static_cast<const unsigned char*>(data);
  std::vector<double> freqs(n);
  // Reads the first column of each row at a stride of cols doubles. Example: i = 3, cols = 2 gives
  // byte offset 48.
  for (uint32_t i = 0; i < n; ++i) freqs[i] = consts_->NormalizeHopFreq(ReadDouble(bytes + i * cols * sizeof(double), native));
  // Any non-OK engine code is reported as kSettingsConflict.
  return ModCore::RetCode::IsOk(engine_.ValidateFreqsRatio(freqs.data(), n)) ? ModRow::kOk
                                                                              : ModRow::kSettingsConflict;
}

uint16_t CArbFreqHop::ValidateVarHopParams(const void* rows, uint32_t n, bool tableOnly, bool native) const {
  const uint16_t rc = CArbHop::ValidateVarHopParams(rows, n, tableOnly, native);
  // The ratio test runs only after the base checks pass, reading the frequency column of
  // two-column rows.
  return rc != ModRow::kOk ? rc : RatioCheck(rows, n, 2, native);
}

uint16_t CArbFreqHop::ValidateFixedHopParams(const void* values, uint32_t n, bool tableOnly, bool native) const {
  const uint16_t rc = CArbHop::ValidateFixedHopParams(values, n, tableOnly, native);
  return rc != ModRow::kOk ? rc : RatioCheck(values, n, 1, native);
}

uint16_t CArbFreqHop::DoBuild(uint32_t n, const double* freqs, const double* dwells) {
  return KeModRetCodeToErrNum(engine_.BuildWave(n, freqs, dwells, static_cast<double>(maxDwTmTol_),
                                                static_cast<double>(maxFreqTol_), static_cast<double>(maxPhaseGap_)));
}

void CArbFreqHop::LoadDefaultParams(dwellMode_t mode) {
  ClearTempInfo();
  // Unlike the amplitude hop, there is no carrier to reset.
  dwellMode_ = mode == HOP_VAR_DWELL ? HOP_VAR_DWELL : HOP_FIXED_DWELL;
  cwShapeId_ = 0;
  if (hopTables_[dwellMode_]) hopTables_[dwellMode_]->Reset();
  if (dwellMode_ == HOP_VAR_DWELL) {
    SetDefaultVarHopTable();
  } else {
    SetDefaultFixedHopTable();
    fixedDwellTime_ = DefHopDwellTime(HOP_FIXED_DWELL);
  }
  designNeeded_ = true;
}

uint16_t CArbFreqHop::LoadDemoFixHopTbl(double* values, uint32_t capacity, uint32_t& n) {
  n = 0;
  // A capacity of 0 succeeds with n = 0; a null array with room fails.
  if (values == nullptr || capacity == 0) return capacity > 0 ? ModRow::kIllegalArgument : ModRow::kOk;
  if (consts_ == nullptr) return ModRow::kAssertionFailed;
  const double fmin = MinHopValue(HOP_FIXED_DWELL), fmax = MaxHopValue(HOP_FIXED_DWELL);
  const double fdef = DefHopValue(HOP_FIXED_DWELL);
  n = std::min(DefHopTableLen(HOP_FIXED_DWELL), capacity);
  // Limits n so that the top multiple n times fmin stays within fmax, keeping at least one row.
  if (n * fmin > fmax) n = std::max<uint32_t>(static_cast<uint32_t>(std::floor(fmax / fmin)), 1);
  std::fill_n(values, capacity, 0.0);
  const double t = fixedDwellTime_;
  const double tmax = consts_->FHopMaxDwellTm();
  // Limits n again so that the total dwell fits, keeping at least one row.
  if (n * t > tmax) n = std::max<uint32_t>(static_cast<uint32_t>(std::floor(tmax / t)), 1);
  double step = fdef >= fmin ? fdef : fmin;
  if (n * step > fmax) step = fmax / n;
  // Whole carrier cycles per dwell.
  const double f = consts_->NormalizeHopFreq(step);
  // Rounds t times f to whole cycles. Example with normalization leaving the step unchanged: t =
  // 2, step 1.3 gives round(2.6) = 3, so step = 1.5.
  if (t > 0.0 && f > 0.0) step = step * (std::floor(t * f + 0.5) / t) / f;
  if (step < fmin) step = fmin;
  // The clamps are reapplied after rounding and take precedence over it.
  if (n * step > fmax) step = fmax / n;
  for (uint32_t i = 0; i < n; ++i) values[i] = (i + 1) * step;
  return ModRow::kOk;
}

uint16_t CArbFreqHop::LoadDemoVarHopTbl(double (*rows)[2], uint32_t capacity, uint32_t& n) {
  n = 0;
  if (rows == nullptr || capacity == 0) return capacity > 0 ? ModRow::kIllegalArgument : ModRow::kOk;
  if (consts_ == nullptr) return ModRow::kAssertionFailed;
  const double fmin = MinHopValue(HOP_VAR_DWELL), fmax = MaxHopValue(HOP_VAR_DWELL);
  const double fdef = DefHopValue(HOP_VAR_DWELL);
  n = std::min(DefHopTableLen(HOP_VAR_DWELL), capacity);
  if (n * fmin > fmax) n = std::max<uint32_t>(static_cast<uint32_t>(std::floor(fmax / fmin)), 1);
  double tmin = MinHopDwellTime(HOP_VAR_DWELL);
  const double tmax = MaxHopDwellTime(HOP_VAR_DWELL);
  if (tmin == 0.0) tmin = tmax / 1000.0;
  for (uint32_t i = 0; i < capacity; ++i) rows[i][0] = rows[i][1] = 0.0;
  // The fewest rows whose harmonic dwell times fit.
  double h = 0.0;
  // Counts down until tmin times the harmonic sum H(n) fits tmax. Example: tmin 1, tmax 2: n = 4
  // gives 2.08 and fails, n = 3 gives 1.83 and fits.
  for (; n > 0; --n) {
    h = 0.0;
    for (uint32_t k = 1; k <= n; ++k) h += 1.0 / k;
    if (tmin * h <= tmax && n * fmin <= fmax) break;
  }
  if (n == 0 || tmin * h > tmax || n * fmin > fmax) {
    n = 0;
    return ModRow::kUndefined;
  }
  double step = fdef >= fmin ? fdef : fmin;
  if (n * step > fmax) step = fmax / n;
  double t1 = DefHopDwellTime(HOP_VAR_DWELL);
  if (t1 < tmin) t1 = tmin;
  if (t1 * h > tmax) t1 = tmax / h;
  // Rounds down to whole cycles of step. Example: step 3, t1 1.5 gives floor(4.5) = 4, so t1 =
  // 4/3.
  t1 = std::floor(step * t1) / step;  // whole carrier cycles in the first hop
  if (t1 * h > tmax || t1 < tmin) {
    // At most ten passes rescale step toward a rounded t1 that fits between tmin and the tmax
    // share; the final clamps can then break the whole-cycle rounding.
    for (int pass = 0; pass < 10 && t1 > 0.0; ++pass) {
      if (t1 * h > tmax) {
        step = (tmax / h) * step / t1;
      } else if (t1 < tmin) {
        step = step * tmin / t1;
      }
      if (step < fmin) step = fmin;
      if (n * step > fmax) step = fmax / n;
      t1 = std::floor(step * t1) / step;
      if (t1 * h <= tmax && t1 >= tmin) break;
    }
    if (t1 < tmin) t1 = tmin;
    if (t1 * h > tmax) t1 = tmax / h;
  }
  double sum = 0.0;
  for (uint32_t i = 0; i < n; ++i) {
    rows[i][0] = (i + 1) * step;
    // Row i has frequency (i+1) times step and dwell t1/(i+1), so every row holds step times t1
    // cycles.
    rows[i][1] = t1 / (i + 1);
    sum += rows[i][1];
  }
  // If the accumulated dwell still exceeds tmax, all dwells shrink in proportion.
  if (sum > tmax) {
    for (uint32_t i = 0; i < n; ++i) rows[i][1] *= tmax / sum;
  }
  return ModRow::kOk;
}

// The mode is ignored, and the hop value range is the FHop carrier range.
uint32_t CArbFreqHop::MaxHopTableLen(dwellMode_t) const { return consts_ ? consts_->FHopMaxVarHopTblLen() : 0; }
uint32_t CArbFreqHop::MinHopTableLen(dwellMode_t) const { return consts_ ? consts_->FHopMinVarHopTblLen() : 0; }
uint32_t CArbFreqHop::DefHopTableLen(dwellMode_t) const { return consts_ ? consts_->FHopDefVarHopTblLen() : 0; }
double CArbFreqHop::MaxHopDwellTime(dwellMode_t) const { return consts_ ? consts_->FHopMaxDwellTm() : 0.0; }
double CArbFreqHop::MinHopDwellTime(dwellMode_t) const { return consts_ ? consts_->FHopMinDwellTm() : 0.0; }
double CArbFreqHop::DefHopDwellTime(dwellMode_t) const { return consts_ ? consts_->FHopDefDwellTm() : 0.0; }
double CArbFreqHop::MaxHopValue(dwellMode_t) const { return consts_ ? consts_->FHopMaxCwFreq() : 0.0; }
double CArbFreqHop::MinHopValue(dwellMode_t) const { return consts_ ? consts_->FHopMinCwFreq() : 0.0; }
double CArbFreqHop::DefHopValue(dwellMode_t) const { return consts_ ? consts_->FHopDefCwFreq() : 0.0; }

}  // namespace KavorElectronics::WavGen
