// The I/Q engine's sample writer. Sample n of a segment (prefix not counted) of axis a is
//   trunc(DacMidLevel + cycle[n mod cwCycleLen_] x DacMaxAmpl x level / refLevel_)
// with the level of the source symbol that covers n and one carrier cycle of the axis
// (sine, I at 0 degrees, Q at 90); the carrier runs on across symbols and restarts with
// every segment. A prefix repeats the segment's first sample.
#include <algorithm>
#include <cstdint>
#include <exception>
#include <typeinfo>

#include "wavgen/core/CSampBlockWriter.h"
#include "wavgen/core/CSampBuffWriter.h"
#include "wavgen/digmod/CDigIQMod.h"
#include "wavgen/digmod/WaveBuilder.h"

namespace KavorElectronics::WavGen::ModCore {

namespace {

// The DAC code of a sample value: truncated toward zero, then narrowed.
inline uint16_t SampleCode(double v) { return static_cast<uint16_t>(static_cast<int32_t>(v)); }

// The sink through its interface, or, for the sinks the units use, through the class
// itself so that the per-sample calls are inlined.
struct AnySink {
  ISamplesWriter& w;
  bool Full() const { return w.IsFull(); }
  void Put(uint16_t v) { w.WriteNextSample(v); }
};
template <class W>
struct ExactSink {
  W& w;
  bool Full() const { return w.W::IsFull(); }
  void Put(uint16_t v) { w.W::WriteNextSample(v); }
};

// Where the writer stands in a segment.
struct Cursor {
  const uint32_t* symbols;  // the segment's source symbols
  uint32_t numSymbols;
  uint32_t symbolLen;
  const double* cycle;
  uint32_t cycleLen;
  double mid;
  uint32_t symIdx;
  uint32_t posInSym;
  uint32_t ci;  // sample index within the carrier cycle
  double amp;
};

// Writes the prefix samples still owed, then segment samples until the sink is full or
// the segment ends; returns the prefix samples written and advances `written`.
template <class Sink, class Amplitude>
uint32_t Emit(Sink sink, Cursor& c, uint32_t prefixOwed, uint32_t& written, Amplitude amplitude) {
  uint32_t prefix = 0;
  while (prefix < prefixOwed && !sink.Full()) {
    sink.Put(SampleCode(c.mid + c.cycle[c.ci] * c.amp));
    ++prefix;
  }
  while (c.symIdx < c.numSymbols && !sink.Full()) {
    while (c.posInSym < c.symbolLen && !sink.Full()) {
      sink.Put(SampleCode(c.mid + c.cycle[c.ci] * c.amp));
      if (++c.ci == c.cycleLen) c.ci = 0;
      ++c.posInSym;
      ++written;
    }
    if (c.posInSym == c.symbolLen) {
      c.posInSym = 0;
      if (++c.symIdx < c.numSymbols) c.amp = amplitude(c.symbols[c.symIdx]);
    }
  }
  return prefix;
}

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

  const double full = pConsts_->DacMaxAmpl();
  auto amplitude = [&](uint32_t id) {
    if (refLevel_ == 0.0 || numLevels_ == 0) return 0.0;
    return full * levels_[id % numLevels_] / refLevel_;
  };
  Cursor c{symbols.data() + seg.firstSymbol,
           seg.numSymbols,
           symbolLen_,
           cycle,
           cwCycleLen_,
           static_cast<double>(pConsts_->DacMidLevel()),
           ctx.nWritten_ / symbolLen_,
           ctx.nWritten_ % symbolLen_,
           ctx.nWritten_ % cwCycleLen_,
           0.0};
  c.amp = amplitude(c.symbols[c.symIdx]);

  const uint32_t start = ctx.nWritten_;
  const uint32_t owed = prefixLen - std::min(prefixLen, ctx.nPrefixWritten_);
  uint32_t written = ctx.nWritten_;
  uint32_t count = 0;
  ISamplesWriter& w = *ctx.pWriter_;
  if (typeid(w) == typeid(CSampBuffWriter)) {
    count = Emit(ExactSink<CSampBuffWriter>{static_cast<CSampBuffWriter&>(w)}, c, owed, written, amplitude);
  } else if (typeid(w) == typeid(CSampBlockWriter)) {
    count = Emit(ExactSink<CSampBlockWriter>{static_cast<CSampBlockWriter&>(w)}, c, owed, written, amplitude);
  } else {
    count = Emit(AnySink{w}, c, owed, written, amplitude);
  }
  ctx.nPrefixWritten_ += count;
  ctx.nWritten_ = written;
  if (ctx.nWritten_ >= segLen && ctx.nPrefixWritten_ >= prefixLen) ctx.SetFinishedBit();
  return count + (ctx.nWritten_ - start);
}

}  // namespace KavorElectronics::WavGen::ModCore
