/*
 * Runs the pattern function by forwarding each request to one of three pattern objects, chosen by
 * the pattern mode and, in composed mode, the transition type. Init binds the constants before the
 * patterns that use them and ends with Reset. Before a composed design the generator pushes its
 * clock mode and user clock into the active pattern, then records whether the design failed.
 * Setters answer 0 for unchanged, 1 for changed and 2 for invalid, and any clock change drops both
 * composed designs. Chunked downloads go to the pattern named by the context's data type, and
 * nonzero rows are logged.
 */
#include "wavgen/pattern/CPattGen.h"

#include <cmath>
#include <typeinfo>

#include "firmware/foundation/ErrorTable.h"
#include "firmware/foundation/FloatCompare.h"
#include "firmware/foundation/Log.h"
#include "wavgen/pattern/PattErrRows.h"

namespace KavorElectronics::WavGen {

CPattGen::CPattGen() = default;

CPattGen::CPattGen(unsigned genId, const IBaseConsts& consts, uint32_t maxMemPts, uint32_t maxSegs,
                   uint32_t maxSeqLines, ::ILogger* logger) {
  // Qualified, so the call binds to this class's Init; in a constructor a derived override would
  // not run anyway.
  CPattGen::Init(genId, consts, maxMemPts, maxSegs, maxSeqLines, logger);
}

void CPattGen::Init(unsigned genId, const IBaseConsts& consts, uint32_t maxMemPts, uint32_t maxSegs,
                    uint32_t maxSeqLines, ::ILogger* logger) {
  InitPattNPulsBase(genId, consts, maxMemPts, maxSegs, maxSeqLines, logger);
  // pattConsts_ is bound before the composed patterns receive it and before DefSclk is read, as
  // mlConsts_ is before mlPatt_.
  pattConsts_.Init(consts);
  dcPatt_.Init(pattConsts_, MemBounds(), logger);
  linPatt_.Init(pattConsts_, MemBounds(), logger);
  transType_ = LINear;
  sclkMode_ = CBasePattern::AUTO;
  userSclk_ = pattConsts_.DefSclk();
  mlConsts_.Init(consts);
  mlPatt_.Init(mlConsts_, MemBounds(), logger);
  pattMode_ = COMPosed;
  Reset();
}

void CPattGen::Reset() {
  CPattNPulsBase::Reset();
  dcPatt_.Reset();
  linPatt_.Reset();
  transType_ = LINear;
  sclkMode_ = CBasePattern::AUTO;
  // Before Init binds base constants the clock goes back to 0.0, the value the default constructor
  // leaves.
  userSclk_ = BaseConsts() != nullptr ? pattConsts_.DefSclk() : 0.0;
  mlPatt_.Reset();
  pattMode_ = COMPosed;
}

// With keepActive, composed FAST keeps only the DC design, composed LINear only the linear one,
// and predefined mode only the multi-level one; the base info is kept as well.
void CPattGen::ClearTempPattInfo(bool keepActive) {
  if (!keepActive) CPattNPulsBase::ClearTempInfo();
  const bool composed = pattMode_ == COMPosed;
  if (!keepActive || !composed || transType_ != FAST) dcPatt_.ClearTempInfo();
  if (!keepActive || !composed || transType_ != LINear) linPatt_.ClearTempInfo();
  if (!keepActive || composed) mlPatt_.ClearTempInfo();
}

void CPattGen::CopyInfo(const CPattGen& other) {
  if (&other == this) return;
  CopyPattNPulsBaseInfo(other);
  pattMode_ = other.pattMode_;
  pattConsts_.CopyInfo(other.pattConsts_);
  dcPatt_.CopyInfo(other.dcPatt_);
  linPatt_.CopyInfo(other.linPatt_);
  transType_ = other.transType_;
  sclkMode_ = other.sclkMode_;
  userSclk_ = other.userSclk_;
  mlConsts_.CopyInfo(other.mlConsts_);
  mlPatt_.CopyInfo(other.mlPatt_);
}

void CPattGen::CopyCommonInfo(const IWavGen* other) {
  // A null pointer, this object, or a generator of another type copies nothing.
  if (other == nullptr || other == this) return;
  // A cast from the virtual base needs the run-time type.
  if (const auto* gen = dynamic_cast<const CPattGen*>(other)) CopyInfo(*gen);
}

// ---- mode and composer ----------------------------------------------------------------

uint16_t CPattGen::SetPattMode(uint16_t mode) {
  if (mode == pattMode_) return 0;
  if (mode != COMPosed && mode != PREDefined) return 2;
  pattMode_ = mode;
  return 1;
}

uint16_t CPattGen::SetCompPattType(uint16_t type) {
  if (type != FAST && type != LINear) return 2;
  if (type == transType_) return 0;
  transType_ = type;
  return 1;
}

uint16_t CPattGen::SetCompSclkMode(uint16_t mode) {
  if (mode != CBasePattern::AUTO && mode != CBasePattern::USER) return 2;
  if (mode == sclkMode_) return 0;
  sclkMode_ = mode;
  // Both composed designs depend on the clock, so both are dropped; the multi-level design stays.
  dcPatt_.ClearTempInfo();
  linPatt_.ClearTempInfo();
  return 1;
}

uint16_t CPattGen::SetCompUserSclk(double sclk) {
  // TryFitToRange lets NaN through; a clock must be a number.
  if (!std::isfinite(sclk) || !TryFitToRange(pattConsts_.MinSclk(), sclk, pattConsts_.MaxSclk())) return 2;
  // A clock within AlmostEqual of the current one counts as unchanged, keeping the stored value
  // and the designs.
  if (AlmostEqual(sclk, userSclk_)) return 0;
  userSclk_ = sclk;
  dcPatt_.ClearTempInfo();
  linPatt_.ClearTempInfo();
  return 1;
}

uint16_t CPattGen::SetCompSclkRes(double res) {
  // The resolution is the clock period, so 1e-9 asks for 1 GHz; zero is refused before the
  // division.
  if (res == 0.0) return 2;
  return SetCompUserSclk(1.0 / res);
}

// ---- design ---------------------------------------------------------------------------

CBasePattern* CPattGen::ActiveComposed() {
  // Reuses the const overload's choice; the pointer names a member of this non-const object.
  return const_cast<CBasePattern*>(static_cast<const CPattGen*>(this)->ActiveComposed());
}

const CBasePattern* CPattGen::ActiveComposed() const {
  if (pattMode_ != COMPosed) return nullptr;
  if (transType_ == FAST) return &dcPatt_;
  if (transType_ == LINear) return &linPatt_;
  return nullptr;
}

bool CPattGen::IsDesignNeeded(uint16_t amplType, uint8_t runFlag) const {
  // The generator's own redesign flag wins; composed mode with no active pattern needs no design.
  if (RedesignNeeded()) return true;
  if (pattMode_ == PREDefined) return mlPatt_.IsDesignNeeded(amplType, runFlag);
  const CBasePattern* active = ActiveComposed();
  return active != nullptr && active->IsDesignNeeded(amplType, runFlag);
}

uint16_t CPattGen::DesignWave(uint16_t amplType, uint8_t runFlag) {
  // Stays kSettingsConflict when composed mode has no active pattern.
  uint16_t row = PattRow::kSettingsConflict;
  if (pattMode_ == PREDefined) {
    row = mlPatt_.DesignWave(amplType, runFlag);
  } else if (CBasePattern* active = ActiveComposed()) {
    (void)active->SetSclkMode(sclkMode_);
    (void)active->SetUserSclk(userSclk_);
    // The active pattern gets the generator's clock mode and user clock just before designing;
    // their answers are not checked.
    row = active->DesignWave(amplType, runFlag);
  }
  // A failed design leaves the redesign flag set, so the next IsDesignNeeded returns true.
  SetRedesign(row != 0);
  return row;
}

// The channel is ignored, so both channels get the same writer, or null when composed mode has no
// active pattern.
WriteSegs* CPattGen::GetSegsWriter(uint8_t /*chan*/) {
  if (pattMode_ == PREDefined) return &mlPatt_;
  return ActiveComposed();
}

const IWavScript* CPattGen::GetWavScript(uint8_t /*chan*/) const {
  if (pattMode_ == PREDefined) return &mlPatt_;
  return ActiveComposed();
}

uint8_t CPattGen::ShouldSetOutputSettings(float* ampl, float* offs) const {
  if (pattMode_ == PREDefined) return mlPatt_.ShouldSetOutputSettings(ampl, offs);
  const CBasePattern* active = ActiveComposed();
  return active != nullptr ? active->ShouldSetOutputSettings(ampl, offs) : 0;
}

// Composed patterns never set a once or burst count.
bool CPattGen::ShouldSetOnceCount(uint32_t* count) const {
  return pattMode_ == PREDefined && mlPatt_.ShouldSetOnceCount(count);
}

bool CPattGen::ShouldSetBurstCount(uint32_t* count) const {
  return pattMode_ == PREDefined && mlPatt_.ShouldSetBurstCount(count);
}

// ---- chunked table downloads ----------------------------------------------------------

IDwlDatManag* CPattGen::DownloadTarget(uint16_t type) {
  switch (type) {
    case DDT_FAST_PATTERN_TBL:
      return &dcPatt_;
    case DDT_LIN_PATTERN_TBL:
      return &linPatt_;
    case DDT_PATT_PREDEF_DATA:
      return &mlPatt_;
    default:
      return nullptr;
  }
}

uint16_t CPattGen::LogDownloadRow(const char* func, int line, uint16_t row) {
  if (row != 0) LOG_ERR("CPattGen::%s() (line %d): %s.\n", func, line, GetErrMsgStr(row));
  return row;
}

uint16_t CPattGen::PreDownload(DwlContext* ctx, uint32_t& itemSize, uint32_t& second) {
  // A null context answers an assertion failure and an unknown data type kNotImplemented;
  // otherwise the target's row comes back, logged when nonzero. The other three download steps
  // keep this order.
  if (ctx == nullptr) return LogDownloadRow(__func__, __LINE__, PattRow::kAssertionFailed);
  IDwlDatManag* target = DownloadTarget(ctx->dataType);
  if (target == nullptr) return LogDownloadRow(__func__, __LINE__, PattRow::kNotImplemented);
  return LogDownloadRow(__func__, __LINE__, target->PreDownload(ctx, itemSize, second));
}

uint16_t CPattGen::DwonloadItemsChunk(const uint8_t* data, uint32_t count, uint32_t firstIndex, DwlContext* ctx) {
  if (ctx == nullptr) return LogDownloadRow(__func__, __LINE__, PattRow::kAssertionFailed);
  IDwlDatManag* target = DownloadTarget(ctx->dataType);
  if (target == nullptr) return LogDownloadRow(__func__, __LINE__, PattRow::kNotImplemented);
  return LogDownloadRow(__func__, __LINE__, target->DwonloadItemsChunk(data, count, firstIndex, ctx));
}

uint16_t CPattGen::EndDownload(DwlContext* ctx) {
  if (ctx == nullptr) return LogDownloadRow(__func__, __LINE__, PattRow::kAssertionFailed);
  IDwlDatManag* target = DownloadTarget(ctx->dataType);
  if (target == nullptr) return LogDownloadRow(__func__, __LINE__, PattRow::kNotImplemented);
  return LogDownloadRow(__func__, __LINE__, target->EndDownload(ctx));
}

uint16_t CPattGen::AbortDownload(DwlContext* ctx, bool restoreDefaults) {
  if (ctx == nullptr) return LogDownloadRow(__func__, __LINE__, PattRow::kAssertionFailed);
  IDwlDatManag* target = DownloadTarget(ctx->dataType);
  if (target == nullptr) return LogDownloadRow(__func__, __LINE__, PattRow::kNotImplemented);
  return LogDownloadRow(__func__, __LINE__, target->AbortDownload(ctx, restoreDefaults));
}

}  // namespace KavorElectronics::WavGen
