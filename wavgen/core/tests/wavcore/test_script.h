/*
 * Implements ModScript from plain vectors the test fills in: segs holds each segment's samples,
 * lines the sequence lines, and the marker fields the marker. WriteSegmentChunk streams the
 * context's segment into the context's writer until the writer is full. When the prefix is asked,
 * it first writes prefixLen copies of sample 0, then the segment samples, and keeps the read
 * position in the context's engine data between calls. It sets the error bit on a context not
 * started by this script, with no writer or with a bad segment. It sets the finished bit once
 * prefix and segment are both complete. shortByOne and errorAtChunk inject faults.
 */
#pragma once
// A hand-written script for the tests: segments given as samples, sequence lines, a
// marker, and a chunk writer that keeps the rules every script's writer keeps.
#include <cstdint>
#include <vector>

#include "wavgen/core/ModScript.h"

namespace KavorElectronics::WavGen::testing {

struct Line {
  uint32_t seg, repeats;
  uint8_t flag;
};

class TestScript : public ModScript {
 public:
  std::vector<std::vector<uint16_t>> segs;
  std::vector<Line> lines;
  bool sequencer = true;
  double sclk = 1e9;
  bool markerDefined = true;
  uint32_t markerLine = 0, markerRep = 0, markerSeg = 0, markerOffset = 0;
  uint32_t prefixLen = 16;
  // Faults to show: stop one sample short, or set the error bit at this chunk.
  bool shortByOne = false;
  int errorAtChunk = -1;
  int chunkCalls = 0;

  double GetSclk() const override { return sclk; }
  uint32_t GetNumSegs() const override { return static_cast<uint32_t>(segs.size()); }
  uint32_t GetSumSegsLen() const override {
    uint32_t s = 0;
    for (const auto& v : segs) s += static_cast<uint32_t>(v.size());
    return s;
  }
  // Memory counts 16 words per segment on top of the samples: segments of 2048 and 192 give 2240 +
  // 32 = 2272.
  uint32_t GetTotMemUsed() const override { return GetSumSegsLen() + 16 * GetNumSegs(); }
  uint32_t GetSegmentLen(uint32_t seg) const override {
    return seg < segs.size() ? static_cast<uint32_t>(segs[seg].size()) : 0;
  }
  bool IsSequencerUsed() const override { return sequencer; }
  uint32_t GetNumSeqLines() const override { return static_cast<uint32_t>(lines.size()); }
  bool GetSeqLine(uint32_t line, uint32_t& seg, uint32_t& repeats, uint8_t& flag) const override {
    if (line >= lines.size()) return false;
    seg = lines[line].seg;
    repeats = lines[line].repeats;
    flag = lines[line].flag;
    return true;
  }
  bool GetMarkerInfo(uint32_t* line, uint32_t* rep, uint32_t* seg, uint32_t* offset) const override {
    // When no marker is defined, every requested output is zeroed and false is returned; null
    // pointers are skipped.
    if (line != nullptr) *line = markerDefined ? markerLine : 0;
    if (rep != nullptr) *rep = markerDefined ? markerRep : 0;
    if (seg != nullptr) *seg = markerDefined ? markerSeg : 0;
    if (offset != nullptr) *offset = markerDefined ? markerOffset : 0;
    return markerDefined;
  }
  unsigned long long GetTotDataLen() const override { return GetSumSegsLen(); }
  uint32_t GetNumDuplicates() const override { return 1; }

  uint32_t WriteSegmentChunk(SegWrCtx& ctx) override {
    // The counter moves before any check, so errorAtChunk counts refused calls as well.
    const int call = chunkCalls++;
    if (!ctx.IsInitialized() || ctx.pWriter_ == nullptr || ctx.pOwner_ != this ||
        ctx.segIdx_ >= segs.size()) {
      ctx.SetErrorBit();
      return 0;
    }
    if (call == errorAtChunk) {
      ctx.SetErrorBit();
      return 0;
    }
    const auto& s = segs[ctx.segIdx_];
    const uint32_t len = static_cast<uint32_t>(s.size()) - (shortByOne ? 1 : 0);
    const uint32_t prefix = ctx.ShouldWritePrefix() ? prefixLen : 0;
    if (ctx.nWritten_ >= len && ctx.nPrefixWritten_ >= prefix) {
      ctx.SetFinishedBit();
      return 0;
    }
    // An unfinished prefix after segment samples have started breaks the order
    // prefix-then-segment, so the chunk is refused.
    if (ctx.nPrefixWritten_ < prefix && ctx.nWritten_ != 0) {
      ctx.SetErrorBit();
      return 0;
    }
    struct Cursor {
      uint32_t pos;
    };
    // The stored position is read only once segment samples have been written; before that,
    // reading starts at sample 0.
    Cursor c = ctx.nWritten_ == 0 ? Cursor{0} : ctx.LoadEngineData<Cursor>();
    uint32_t count = 0;
    ISamplesWriter& w = *ctx.pWriter_;
    while (!w.IsFull() && ctx.nPrefixWritten_ < prefix) {
      // The prefix repeats the segment's first sample, or 0 for an empty segment.
      w.WriteNextSample(s.empty() ? 0 : s[0]);
      ++ctx.nPrefixWritten_;
      ++count;
    }
    while (!w.IsFull() && ctx.nWritten_ < len) {
      w.WriteNextSample(s[c.pos++]);
      ++ctx.nWritten_;
      ++count;
    }
    // Stored on every call so the next chunk resumes where this one stopped.
    ctx.StoreEngineData(c);
    if (ctx.nWritten_ >= len && ctx.nPrefixWritten_ >= prefix) ctx.SetFinishedBit();
    return count;
  }
};

// Segment i holds n samples counting up from base.
inline std::vector<uint16_t> Ramp(uint16_t base, uint32_t n) {
  std::vector<uint16_t> v(n);
  for (uint32_t i = 0; i < n; ++i) v[i] = static_cast<uint16_t>(base + i);
  return v;
}

}  // namespace KavorElectronics::WavGen::testing
