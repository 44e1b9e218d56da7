// A designed composed pattern as a waveform script: the queries of its segments and lines,
// the rendering of the chunks into DAC samples and two texts of the design.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "firmware/foundation/CStrWrBuff.h"
#include "wavgen/core/SinkDispatch.h"
#include "wavgen/pattern/CBasePattern.h"

namespace KavorElectronics::WavGen {

namespace {

constexpr uint32_t kFixedOne = 65536;  // 1.0 in the 16.16 values of ramp chunks

// The code of a 16.16 value, limited to the DAC range.
inline uint16_t FixedToCode(uint32_t value, uint32_t maxCode) {
  // The bits are read as signed, so a value with its top bit set, as when a falling ramp passes
  // below zero, gives a negative code and maps to 0: 0xFFFF0000 gives -1 and then 0, while
  // 0x00038000 gives 3.
  const int32_t code = static_cast<int32_t>(value) >> 16;
  if (code < 0) return 0;
  return static_cast<uint16_t>(static_cast<uint32_t>(code) > maxCode ? maxCode : static_cast<uint32_t>(code));
}

// Field width of the numbers in the design texts: the integer part of ln(count).
int FieldWidth(uint32_t count) { return count > 0 ? static_cast<int>(std::log(static_cast<double>(count))) : 0; }

}  // namespace

// Each segment takes IdlePtsPerSeg idle points on top of its own length, so 3 segments of 1000
// points in all, with 16 idle points each, give 1048. The result is 0 while no constants are
// bound.
uint32_t CBasePattern::GetTotMemUsed() const {
  if (consts_ == nullptr) return 0;
  return consts_->IdlePtsPerSeg() * GetNumSegs() + GetSumSegsLen();
}

uint32_t CBasePattern::GetSegmentLen(uint32_t seg) const { return seg < steps_.size() ? steps_[seg].length : 0; }

// A single step played once needs no sequence table. One step with repeats 1 gives false; one step
// with repeats 2, or any two steps, give true.
bool CBasePattern::IsSequencerUsed() const { return steps_.size() >= 2 || (steps_.size() == 1 && steps_[0].repeats >= 2); }

uint32_t CBasePattern::GetNumSeqLines() const { return IsSequencerUsed() ? static_cast<uint32_t>(steps_.size()) : 0; }

// Lines map one to one onto steps. jump is always 0, and a line out of range zeroes both outputs
// and returns false.
bool CBasePattern::GetSeqLine(uint32_t line, uint32_t& seg, uint32_t& repeats, uint8_t& jump) const {
  jump = 0;
  if (line >= steps_.size()) {
    seg = repeats = 0;
    return false;
  }
  seg = steps_[line].segment;
  repeats = steps_[line].repeats;
  return true;
}

bool CBasePattern::GetMarkerInfo(uint32_t*, uint32_t*, uint32_t*, uint32_t*) const { return false; }

void CBasePattern::StartWriteSegment(SegWrCtx& ctx, uint32_t seg, bool prefix) {
  WriteSegs::StartWriteSegment(ctx, seg, prefix);
}

void CBasePattern::EndWriteSegment(SegWrCtx& ctx, bool last) {
  // Only a context whose owner is this pattern is passed on to the base; any other is marked
  // failed instead.
  if (ctx.pOwner_ != static_cast<WriteSegs*>(this)) {
    ctx.SetErrorBit();
    return;
  }
  WriteSegs::EndWriteSegment(ctx, last);
}

// Precondition: chunkIdx lies inside chunks_ and consts_ is bound. The start code is clamped
// first; a flat chunk keeps the plain code, and a ramp gets it in 16.16 so its slope can be added
// per point (start 100 becomes 6553600).
uint32_t CBasePattern::LoadChunkValue(uint32_t chunkIdx) const {
  const SegChunk& c = chunks_[chunkIdx];
  const uint32_t maxCode = consts_->DacMaxAbsVal();
  const uint32_t code = c.startCode > maxCode ? maxCode : c.startCode;
  return c.slope == 0 ? code : code * kFixedOne;
}

// Called again and again for one segment. Each call fills the sink until it is full, first with
// the idle prefix and then with the chunk points, and keeps its place in a cursor stored in the
// context between calls. It returns this call's prefix and body samples together and sets the
// finished or error bit when the segment ends.
uint32_t CBasePattern::WriteSegmentChunk(SegWrCtx& ctx) {
  if (consts_ == nullptr || !ctx.IsInitialized() || ctx.pWriter_ == nullptr || ctx.segIdx_ >= steps_.size() ||
      ctx.pOwner_ != static_cast<WriteSegs*>(this)) {
    ctx.SetErrorBit();
    return 0;
  }
  const PattStep& line = steps_[ctx.segIdx_];
  const uint32_t prefixLen = ctx.ShouldWritePrefix() ? consts_->IdlePtsPerSeg() : 0;
  if (ctx.nWritten_ >= line.length && ctx.nPrefixWritten_ >= prefixLen) {
    ctx.SetFinishedBit();
    return 0;
  }
  // The prefix must be complete before any body point; a context with body points but a short
  // prefix is inconsistent.
  if (ctx.nPrefixWritten_ < prefixLen && ctx.nWritten_ > 0) {
    ctx.SetErrorBit();
    return 0;
  }
  const uint32_t maxCode = consts_->DacMaxAbsVal();
  // The sum is taken in 64 bits, so a large firstChunk cannot wrap past the size check.
  const auto exists = [&](uint32_t ci) { return static_cast<uint64_t>(line.firstChunk) + ci < chunks_.size(); };
  WriteCursor cur = ctx.LoadEngineData<WriteCursor>();
  // The cursor restarts on every call until the first body point. The prefix does not move it, so
  // a prefix split over calls keeps the same start value.
  if (ctx.nWritten_ == 0) {
    cur = WriteCursor{0, 0, consts_->DacMidLevel()};
    if (exists(0)) cur.value = LoadChunkValue(line.firstChunk);
  }
  // Steps over chunks that are used up, zero-length ones included. With lengths {0, 5}, chunk 0 is
  // skipped at once and chunk 1's value is loaded.
  while (cur.chunk < line.numChunks && exists(cur.chunk) && chunks_[line.firstChunk + cur.chunk].length <= cur.point) {
    ++cur.chunk;
    cur.point = 0;
    if (exists(cur.chunk)) cur.value = LoadChunkValue(line.firstChunk + cur.chunk);
  }
  if (cur.chunk >= line.numChunks) {
    ctx.SetFinishedBit();
    ctx.StoreEngineData(cur);
    return 0;
  }
  if (!exists(cur.chunk)) {
    ctx.SetErrorBit();
    return 0;
  }
  uint32_t count = 0;
  // The sink lambda returns only the prefix count; body points are added to count directly, and
  // the two are summed after.
  const uint32_t written = WithSink(*ctx.pWriter_, [&](auto sink) {
    uint32_t n = 0;
    const SegChunk* chunk = &chunks_[line.firstChunk + cur.chunk];
    while (ctx.nPrefixWritten_ < prefixLen && !sink.IsFull()) {
      sink.Write(chunk->slope == 0 ? static_cast<uint16_t>(cur.value > maxCode ? maxCode : cur.value)
                                   : FixedToCode(cur.value, maxCode));
      ++ctx.nPrefixWritten_;
      ++n;
    }
    while (ctx.nWritten_ < line.length && !sink.IsFull()) {
      // The points of the current chunk that this call can take.
      uint32_t todo = std::min(chunk->length - cur.point, line.length - ctx.nWritten_);
      uint32_t done = 0;
      if (chunk->slope == 0) {
        const auto code = static_cast<uint16_t>(cur.value > maxCode ? maxCode : cur.value);
        for (; done < todo && !sink.IsFull(); ++done) sink.Write(code);
      } else {
        for (; done < todo && !sink.IsFull(); ++done) {
          sink.Write(FixedToCode(cur.value, maxCode));
          // The slope is added as unsigned, so a negative slope steps down by wrapping: start 100
          // with slope -32768 writes 100, then 99 (99.5 truncated).
          cur.value += static_cast<uint32_t>(chunk->slope);
        }
      }
      cur.point += done;
      ctx.nWritten_ += done;
      count += done;
      if (cur.point >= chunk->length) {
        ++cur.chunk;
        cur.point = 0;
        if (cur.chunk >= line.numChunks || !exists(cur.chunk)) break;
        chunk = &chunks_[line.firstChunk + cur.chunk];
        cur.value = LoadChunkValue(line.firstChunk + cur.chunk);
      }
    }
    return n;
  });
  count += written;
  // With both parts complete, the segment is finished only if the cursor sits exactly after the
  // last chunk. With line.length 10, chunks of 4 and 6 end at chunk 2, point 0; chunks of 4 and 8
  // stop at point 6 of chunk 1, and the error bit is set.
  if (ctx.nWritten_ >= line.length && ctx.nPrefixWritten_ >= prefixLen) {
    if (cur.chunk == line.numChunks && cur.point == 0) {
      ctx.SetFinishedBit();
    } else {
      ctx.SetErrorBit();
    }
  }
  ctx.StoreEngineData(cur);
  return count;
}

uint32_t CBasePattern::GetSegmentDesc(uint32_t seg, char* text, uint32_t size) const {
  if (text == nullptr) size = 0;
  if (size != 0) text[0] = '\0';
  if (seg >= GetNumSegs() || seg >= steps_.size()) return 0;
  CStrWrBuff w(text, size);
  uint32_t written = 0;
  // Adds one printed piece; false once a piece no longer fits (writing stops there).
  const auto add = [&](int n) {
    // A piece fits only with room left for its terminator: n must be below the space left, because
    // snprintf reports the full length even when it cuts.
    const bool fits = n >= 0 && static_cast<uint32_t>(n) < w.MaxWrLen();
    w.AddCount(n);  // a piece that does not fit is cut off whole
    if (!fits) return false;
    written += static_cast<uint32_t>(n);
    return true;
  };
  const PattStep& line = steps_[seg];
  // Numbers are 1-based and zero-padded to FieldWidth(GetNumSegs()). For 100 segments, ln 100 =
  // 4.6 gives width 4, so the text reads "Segment 0001".
  if (!add(std::snprintf(w.WrPtr(), w.MaxWrLen(), "Segment %0*lu: length=%lu wave=[", FieldWidth(GetNumSegs()),
                         static_cast<unsigned long>(seg) + 1, static_cast<unsigned long>(line.length)))) {
    return written;
  }
  const uint32_t maxCode = consts_ != nullptr ? consts_->DacMaxAbsVal() : 0;
  for (uint32_t i = 0; i < line.numChunks; ++i) {
    const uint64_t idx = static_cast<uint64_t>(line.firstChunk) + i;
    if (idx >= chunks_.size()) continue;
    const SegChunk& c = chunks_[idx];
    const uint32_t p1 = c.startCode > maxCode ? maxCode : c.startCode;
    uint32_t pn = p1;
    if (c.slope != 0) {
      // p(n) is the 16.16 value after length slope steps, truncated and clamped. Start 100, slope
      // -32768 and length 4 give (6553600 - 131072) / 65536 = 98.
      pn = (p1 * kFixedOne + static_cast<uint32_t>(c.slope) * c.length) / kFixedOne;
      if (pn > maxCode) pn = maxCode;
    }
    if (!add(std::snprintf(w.WrPtr(), w.MaxWrLen(), "(n=%lu, p(1)=%lu, p(n)=%lu)%c", static_cast<unsigned long>(c.length),
                           static_cast<unsigned long>(p1), static_cast<unsigned long>(pn),
                           i + 1 < line.numChunks ? ',' : ' '))) {
      return written;
    }
  }
  add(std::snprintf(w.WrPtr(), w.MaxWrLen(), "]"));
  return written;
}

void CBasePattern::LogDesignDesc() const {
  std::printf(
      "\n**********************************************\n"
      "               BasePattern Design:            \n"
      "**********************************************\n");
  std::printf("Sclk=%g, #Segments=%lu, #SeqLines=%lu, SumSegsLen=%lu, totMem=%lu\n", GetSclk(),
              static_cast<unsigned long>(GetNumSegs()), static_cast<unsigned long>(GetNumSeqLines()),
              static_cast<unsigned long>(GetSumSegsLen()), static_cast<unsigned long>(GetTotMemUsed()));
  if (GetNumSegs() > 0) {
    std::printf("Segments:\n");
    // A segment description longer than 1023 characters stops at the last whole piece that fits.
    char text[1024];
    for (uint32_t s = 0; s < GetNumSegs(); ++s) {
      GetSegmentDesc(s, text, sizeof text);
      std::printf(" - %s\n", text);
    }
  }
  const uint32_t lines = GetNumSeqLines();
  if (lines > 0) {
    std::printf("SeqLines:\n");
    for (uint32_t l = 0; l < lines; ++l) {
      uint32_t seg = 0, repeats = 0;
      uint8_t jump = 0;
      if (GetSeqLine(l, seg, repeats, jump)) {
        std::printf(" - Step %0*lu: segment=%lu, repeats=%lu, jump=%u\n", FieldWidth(lines),
                    static_cast<unsigned long>(l) + 1, static_cast<unsigned long>(seg) + 1,
                    static_cast<unsigned long>(repeats), static_cast<unsigned>(jump));
      } else {
        std::printf(" - \n");
      }
    }
  }
  std::printf("**********************************************\n");
  std::fflush(stdout);
}

}  // namespace KavorElectronics::WavGen
