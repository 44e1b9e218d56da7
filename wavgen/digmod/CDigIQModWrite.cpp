// The I/Q engine's sample writer. Sample n of a segment (prefix not counted) of axis a is
//   trunc(DacMidLevel + cycle[n mod cwCycleLen_] x DacMaxAmpl x level / refLevel_)
// with the level of the source symbol that covers n and one carrier cycle of the axis
// (sine, I at 0 degrees, Q at 90); the carrier runs on across symbols and restarts with
// every segment. A prefix repeats the segment's first sample.
#include <algorithm>
#include <cstdint>
#include <exception>
#include <limits>
#include <typeinfo>

#include "wavgen/core/CSampBlockWriter.h"
#include "wavgen/core/CSampBuffWriter.h"
#include "wavgen/core/SampleWord.h"
#include "wavgen/digmod/CDigIQMod.h"
#include "wavgen/digmod/WaveBuilder.h"

namespace KavorElectronics::WavGen::ModCore {

namespace {

// The DAC code of a sample value: truncated toward zero, then narrowed.
inline uint16_t SampleCode(double v) { return static_cast<uint16_t>(static_cast<int32_t>(v)); }

// The sink through its interface, or, for the sinks the units use, through the class
// itself so that the per-sample calls are inlined.
// Room() is what the sink surely takes without asking again (at least 1 unless full).
struct AnySink {
  ISamplesWriter& w;
  bool Full() const { return w.IsFull(); }
  uint32_t Room() const { return 1; }
  void Put(uint16_t v) { w.WriteNextSample(v); }
  void PutRun(const uint16_t* v, uint32_t n) {
    for (uint32_t k = 0; k < n; ++k) Put(v[k]);
  }
};
template <class W>
struct ExactSink {
  W& w;
  bool Full() const { return w.W::IsFull(); }
  uint32_t Room() const { return 1; }
  void Put(uint16_t v) { w.W::WriteNextSample(v); }
  void PutRun(const uint16_t* v, uint32_t n) {
    for (uint32_t k = 0; k < n; ++k) Put(v[k]);
  }
};
// A plain buffer's free slots, filled directly.
struct SlotSink {
  uint16_t* p;
  uint16_t* end;
  bool Full() const { return p >= end; }
  uint32_t Room() const { return static_cast<uint32_t>(end - p); }
  void Put(uint16_t v) { StoreSampleLE(p++, v); }
  void PutRun(const uint16_t* v, uint32_t n) {
    for (uint32_t k = 0; k < n; ++k) StoreSampleLE(p + k, v[k]);
    p += n;
  }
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

// Cycles up to this length are turned into codes once per symbol amplitude when a symbol
// holds a whole cycle; the codes are the same.
constexpr uint32_t kCodeTable = 4096;

// Writes the prefix samples still owed, then segment samples until the sink is full or
// the segment ends; returns the prefix samples written and advances `written`.
template <class Sink, class Amplitude>
uint32_t Emit(Sink& sink, Cursor& c, uint32_t prefixOwed, uint32_t& written, Amplitude amplitude) {
  uint32_t prefix = 0;
  while (prefix < prefixOwed && !sink.Full()) {
    sink.Put(SampleCode(c.mid + c.cycle[c.ci] * c.amp));
    ++prefix;
  }
  // Counters in locals: the sink's stores could otherwise alias them.
  uint32_t ci = c.ci, pos = c.posInSym, sym = c.symIdx, done = written;
  const uint32_t cycleLen = c.cycleLen, symbolLen = c.symbolLen;
  double amp = c.amp;
  uint16_t table[kCodeTable];
  double tableAmp = std::numeric_limits<double>::quiet_NaN();
  while (sym < c.numSymbols && !sink.Full()) {
    if (cycleLen <= kCodeTable && symbolLen - pos >= cycleLen) {
      if (!(tableAmp == amp)) {
        for (uint32_t k = 0; k < cycleLen; ++k) table[k] = SampleCode(c.mid + c.cycle[k] * amp);
        tableAmp = amp;
      }
      while (pos < symbolLen && !sink.Full()) {
        // Runs of the table up to the end of the cycle, the symbol or the sink's room.
        const uint32_t n = std::min({symbolLen - pos, cycleLen - ci, sink.Room()});
        sink.PutRun(table + ci, n);
        ci += n;
        if (ci == cycleLen) ci = 0;
        pos += n;
        done += n;
      }
    }
    while (pos < symbolLen && !sink.Full()) {
      sink.Put(SampleCode(c.mid + c.cycle[ci] * amp));
      if (++ci == cycleLen) ci = 0;
      ++pos;
      ++done;
    }
    if (pos == symbolLen) {
      pos = 0;
      if (++sym < c.numSymbols) amp = amplitude(c.symbols[sym]);
    }
  }
  c.ci = ci;
  c.posInSym = pos;
  c.symIdx = sym;
  c.amp = amp;
  written = done;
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
    auto& buffer = static_cast<CSampBuffWriter&>(w);
    uint16_t* slots = buffer.Take(0);
    SlotSink sink{slots, slots + buffer.Room()};
    count = Emit(sink, c, owed, written, amplitude);
    buffer.Take(static_cast<uint32_t>(sink.p - slots));
  } else if (typeid(w) == typeid(CSampBlockWriter)) {
    ExactSink<CSampBlockWriter> sink{static_cast<CSampBlockWriter&>(w)};
    count = Emit(sink, c, owed, written, amplitude);
  } else {
    AnySink sink{w};
    count = Emit(sink, c, owed, written, amplitude);
  }
  ctx.nPrefixWritten_ += count;
  ctx.nWritten_ = written;
  if (ctx.nWritten_ >= segLen && ctx.nPrefixWritten_ >= prefixLen) ctx.SetFinishedBit();
  return count + (ctx.nWritten_ - start);
}

}  // namespace KavorElectronics::WavGen::ModCore
