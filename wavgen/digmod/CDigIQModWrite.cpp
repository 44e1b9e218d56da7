// The I/Q engine's sample writer. Sample n of a segment (prefix not counted) of axis a is
//   trunc(DacMidLevel + cycle[n mod cwCycleLen_] x DacMaxAmpl x level / refLevel_)
// with the level of the source symbol that covers n and one carrier cycle of the axis
// (sine, I at 0 degrees, Q at 90); the carrier runs on across symbols and restarts with
// every segment. A prefix repeats the segment's first sample.
#include <cstdint>
#include <exception>

#include "wavgen/digmod/CDigIQMod.h"
#include "wavgen/digmod/WaveBuilder.h"

namespace KavorElectronics::WavGen::ModCore {

namespace {

// The DAC code of a sample value: truncated toward zero, then narrowed.
inline uint16_t SampleCode(double v) { return static_cast<uint16_t>(static_cast<int32_t>(v)); }

}  // namespace

WaveCycleFillFn CDigIQMod::CycleFill() const { return &WaveBuilder::WriteCycle; }

uint32_t CDigIQMod::WriteSegmentChunk(IQAxis axis, WriteSegs::SegWrCtx& ctx) {
  try {
    return DoWriteSegmentChunk(axis, ctx);
  } catch (...) {
    // The cycle buffer's allocation is the only thing that can raise.
    ctx.SetErrorBit();
    return 0;
  }
}

uint32_t CDigIQMod::DoWriteSegmentChunk(IQAxis axis, WriteSegs::SegWrCtx& ctx) {
  auto fail = [&ctx]() {
    ctx.SetErrorBit();
    return 0u;
  };
  const auto* owner = dynamic_cast<const CDigIQModScript*>(ctx.pOwner_);
  if (owner == nullptr || owner->Axis() != axis || owner->Parent() != this) return fail();
  if (pConsts_ == nullptr || !ctx.IsInitialized() || ctx.pWriter_ == nullptr) return fail();
  if (cwCycleLen_ == 0 || !srcSymbols_[axis] || !srcSegments_[axis] || ctx.segIdx_ >= srcSegments_[axis]->size()) {
    return fail();
  }
  const std::vector<uint32_t>& symbols = *srcSymbols_[axis];
  const SrcSeg seg = (*srcSegments_[axis])[ctx.segIdx_];
  const uint32_t segLen = seg.numSymbols * symbolLen_;
  const uint32_t prefixLen = ctx.ShouldWritePrefix() ? pConsts_->IdlePtsPerSeg() : 0;
  if (!pConsts_->ValidSegLen(segLen)) return fail();
  // A segment must lie within the source symbols (true of every built plan).
  if (static_cast<uint64_t>(seg.firstSymbol) + seg.numSymbols > symbols.size()) return fail();
  if (ctx.nWritten_ >= segLen && ctx.nPrefixWritten_ >= prefixLen) {
    ctx.SetFinishedBit();
    return 0;
  }
  // The prefix must be complete before the first segment sample.
  if (ctx.nPrefixWritten_ < prefixLen && ctx.nWritten_ != 0) return fail();

  ctx.cycleBuff_.Build(cwCycleLen_, cwPhase_[axis], cwShape_[axis], CycleFill());
  const double* cycle = ctx.cycleBuff_.WavCycle();
  if (cycle == nullptr || ctx.cycleBuff_.Count() != cwCycleLen_) return fail();

  const double mid = pConsts_->DacMidLevel();
  const double full = pConsts_->DacMaxAmpl();
  auto amplitude = [&](uint32_t id) {
    if (refLevel_ == 0.0 || numLevels_ == 0) return 0.0;
    return full * levels_[id % numLevels_] / refLevel_;
  };
  uint32_t symIdx = ctx.nWritten_ / symbolLen_;
  uint32_t posInSym = ctx.nWritten_ % symbolLen_;
  uint32_t ci = ctx.nWritten_ % cwCycleLen_;
  double amp = amplitude(symbols[seg.firstSymbol + symIdx]);

  ISamplesWriter& w = *ctx.pWriter_;
  uint32_t count = 0;
  while (ctx.nPrefixWritten_ < prefixLen && !w.IsFull()) {
    w.WriteNextSample(SampleCode(mid + cycle[ci] * amp));
    ++count;
    ++ctx.nPrefixWritten_;
  }
  const uint32_t start = ctx.nWritten_;
  uint32_t written = ctx.nWritten_;
  while (symIdx < seg.numSymbols && !w.IsFull()) {
    while (posInSym < symbolLen_ && !w.IsFull()) {
      w.WriteNextSample(SampleCode(mid + cycle[ci] * amp));
      if (++ci == cwCycleLen_) ci = 0;
      ++posInSym;
      ++written;
    }
    if (posInSym == symbolLen_) {
      posInSym = 0;
      if (++symIdx < seg.numSymbols) amp = amplitude(symbols[seg.firstSymbol + symIdx]);
    }
  }
  ctx.nWritten_ = written;
  if (ctx.nWritten_ >= segLen && ctx.nPrefixWritten_ >= prefixLen) ctx.SetFinishedBit();
  return count + (ctx.nWritten_ - start);
}

}  // namespace KavorElectronics::WavGen::ModCore
