/*
 * Holds the out-of-line parts of the segment-writing context, plus the default start and end steps
 * every script inherits.
 */
#include "wavgen/core/WriteSegs.h"

namespace KavorElectronics::WavGen {

void WriteSegs::SegWrCtx::Copy(const SegWrCtx& other) {
  // Self-assignment returns early, so the cycle buffer's Copy never gets itself as source.
  if (&other == this) return;
  status_ = other.status_;
  segIdx_ = other.segIdx_;
  nWritten_ = other.nWritten_;
  nPrefixWritten_ = other.nPrefixWritten_;
  pWriter_ = other.pWriter_;
  cycleBuff_.Copy(other.cycleBuff_);
  pOwner_ = other.pOwner_;
  engineData_ = other.engineData_;
}

float WriteSegs::SegWrCtx::GetWrProgress() const {
  if (!IsInitialized() || pOwner_ == nullptr || nWritten_ == 0) return 0.0f;
  const uint32_t len = pOwner_->GetSegmentLen(segIdx_);
  // A zero-length segment gives 0 instead of dividing by zero; 512 of 2048 samples gives 25.
  if (len == 0) return 0.0f;
  return 100.0f * static_cast<float>(nWritten_) / static_cast<float>(len);
}

void WriteSegs::StartWriteSegment(SegWrCtx& ctx, uint32_t seg, bool writePrefix) {
  // The error is judged before Init, because Init sets the initialised bit; the context is still
  // initialised so the error bit has a status to live in.
  const bool error = ctx.IsInitialized() || seg >= GetNumSegs();
  ctx.Init(this, seg, writePrefix);
  if (error) ctx.SetErrorBit();
}

void WriteSegs::EndWriteSegment(SegWrCtx& ctx, bool last) {
  if (last) {
    ctx.Reset(true);
    return;
  }
  ctx.status_ = 0;
  ctx.segIdx_ = 0;
  ctx.nWritten_ = 0;
  ctx.nPrefixWritten_ = 0;
  ctx.engineData_.fill(0);
}

}  // namespace KavorElectronics::WavGen
