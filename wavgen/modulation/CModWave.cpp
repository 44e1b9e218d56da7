/*
 * Holds what every modulation shares: the constants and logger, the design results (clock, segment
 * length, modulating cycles per segment), the carrier shape and the design-needed flag. Init
 * stores the constants by address, so they must outlive the wave. The range and choice setters
 * give 0 for no change, 1 for a change and 2 for a refusal, and raise the flag only when asked.
 * The wave has one segment and no sequence lines.
 */
#include "wavgen/modulation/CModWave.h"

#include "firmware/foundation/FloatCompare.h"

namespace KavorElectronics::WavGen {

void CModWave::Init(const IModulatConsts& consts, ::ILogger* logger) {
  consts_ = &consts;
  logger_ = logger;
  // ResetInfo is virtual, so this runs the derived class's reset.
  ResetInfo();
}

void CModWave::ResetInfo() {
  sclk_ = consts_ != nullptr ? consts_->DefSclk() : 0.0;
  segLen_ = consts_ != nullptr ? consts_->MaxFastSegLen() : 0;
  numMwCycles_ = 1;
  cwShape_ = 0;
  designNeeded_ = true;
}

uint8_t CModWave::ShouldSetOutputSettings(float* ampl, float* offs) const {
  if (ampl != nullptr) *ampl = 0.0f;
  if (offs != nullptr) *offs = 0.0f;
  return 0;
}

uint32_t CModWave::GetTotMemUsed() const {
  if (segLen_ == 0) return 0;
  // Each segment costs its points plus the idle points the constants add per segment.
  return segLen_ + (consts_ != nullptr ? consts_->IdlePtsPerSeg() : 0);
}

bool CModWave::GetSeqLine(uint32_t, uint32_t& seg, uint32_t& repeats, uint8_t& flag) const {
  seg = 0;
  repeats = 0;
  flag = 0;
  return false;
}

bool CModWave::GetMarkerInfo(uint32_t* seqLine, uint32_t* repetition, uint32_t* seg, uint32_t* offset) const {
  if (seqLine != nullptr) *seqLine = 0;
  if (repetition != nullptr) *repetition = 0;
  if (seg != nullptr) *seg = 0;
  // The marker always lies in segment 0; only its offset depends on the modulation.
  if (offset != nullptr) *offset = GetMarkerPos();
  return true;
}

void CModWave::EndWriteSegment(SegWrCtx& ctx, bool last) {
  // A context opened by another writer only gets its error bit.
  if (ctx.pOwner_ != static_cast<WriteSegs*>(this)) {
    ctx.SetErrorBit();
    return;
  }
  WriteSegs::EndWriteSegment(ctx, last);
}

void CModWave::CopyBaseModWaveInfo(const CModWave& other) {
  if (&other == this) return;
  consts_ = other.consts_;
  logger_ = other.logger_;
  sclk_ = other.sclk_;
  segLen_ = other.segLen_;
  numMwCycles_ = other.numMwCycles_;
  cwShape_ = other.cwShape_;
  designNeeded_ = other.designNeeded_;
}

void CModWave::CalcSegLen(double points) {
  const uint32_t ppa = consts_ != nullptr ? consts_->PtsPerAddr() : 0;
  const uint32_t maxFast = consts_ != nullptr ? consts_->MaxFastSegLen() : 0;
  const uint32_t minSeg = consts_ != nullptr ? consts_->MinSegLen() : 0;
  if (!(points < static_cast<double>(maxFast))) {  // also a NaN
    segLen_ = maxFast;
    numMwCycles_ = 1;
    return;
  }
  // Fewer than 2 points still give a cycle of 2.
  const uint32_t n = points < 2.0 ? 2u : static_cast<uint32_t>(points);
  if (n > minSeg) {
    segLen_ = ppa != 0 ? n - n % ppa : n;
    numMwCycles_ = 1;
    return;
  }
  // b is the cycle rounded down to even, or to a multiple of 4 above 4 points.
  const uint32_t b = n <= 4 ? n - n % 2 : n - n % 4;
  numMwCycles_ = (minSeg + b - 1) / b;
  segLen_ = b * numMwCycles_;
  // With MinSegLen 384 and 32 points per address, 100 points start at 4 cycles (400), then grow to
  // 500, 600, 700 and 800, the first multiple of 32: 8 cycles.
  while (ppa != 0 && segLen_ % ppa != 0 && segLen_ < maxFast) {
    if (segLen_ + b <= maxFast) {
      ++numMwCycles_;
      segLen_ += b;
    } else {
      // When another cycle no longer fits, the segment takes the fast limit and the cycle count
      // becomes the nearest whole number of b in it.
      segLen_ = maxFast;
      numMwCycles_ = static_cast<uint32_t>(static_cast<double>(maxFast) / b + 0.5);
      break;
    }
  }
}

CModWave::DacScale CModWave::Dac() const {
  if (consts_ == nullptr) return {};
  return {static_cast<double>(consts_->DacMidLevel()), static_cast<double>(consts_->DacMaxAmpl())};
}

uint16_t CModWave::SetRanged(double& field, double value, double lo, double hi, bool raiseFlag) {
  if (consts_ == nullptr || !std::isfinite(value) || !TryFitToRange(lo, value, hi)) return 2;
  // A value almost equal to the current one is not stored and gives 0.
  if (AlmostEqual(value, field)) return 0;
  field = value;
  if (raiseFlag) designNeeded_ = true;
  return 1;
}

uint16_t CModWave::SetChoice(uint32_t& field, uint32_t value, uint32_t count, bool raiseFlag) {
  if (value >= count) return 2;
  if (value == field) return 0;
  field = value;
  if (raiseFlag) designNeeded_ = true;
  return 1;
}

}  // namespace KavorElectronics::WavGen
