// The frequency hop engine's script: segment lengths, sequence lines, the marker and the
// samples of each segment, computed stretch by stretch while the segment is written.
#include <algorithm>
#include <cmath>

#include "wavgen/core/CFreqHop.h"
#include "wavgen/core/SineCodes.h"
#include "wavgen/core/SinkDispatch.h"
#include "wavgen/digmod/WaveFunctions.h"

namespace KavorElectronics::WavGen::ModCore {

namespace {

// Position inside the segment being written, kept in the context between chunks.
struct WriteCursor {
  uint32_t chunk;   // index of the current stretch
  uint32_t offset;  // sample offset inside it
};

constexpr double kPi = 3.141592653589793;

// The sample law of one stretch.
class StretchWave {
 public:
  StretchWave(WaveShapeType shape, double mid, double ampl)
      : f_(WaveBuilder::GetWaveFunction(shape)), sine_(shape == WaveShape::Sine), mid_(mid), ampl_(ampl) {}
  void Prepare(const CFreqHop::SegChunk& c) {
    phase0_ = c.Phase / 180.0 * kPi;
    step_ = 2.0 * kPi / c.CwLen;
  }
  bool IsSine() const { return sine_; }
  uint16_t Sample(uint32_t n) const { return Code(ampl_ * f_(static_cast<double>(n) * step_ + phase0_) + mid_); }
  // The sine's points first .. first + n - 1 (the codes of Sample).
  void Fill(uint16_t* out, uint32_t n, uint32_t first) const {
    SineCodes::Write(
        out, n, first, step_, phase0_, [this](double y) { return Level(ampl_ * y + mid_); },
        [this](uint32_t k) { return Sample(k); });
  }

 private:
  // Values outside the 16-bit range cannot come from the DAC constants but are clamped
  // rather than converted out of range.
  static double Level(double v) { return !(v > 0.0) ? 0.0 : std::min(v, 65535.0); }
  static uint16_t Code(double v) { return static_cast<uint16_t>(Level(v)); }  // toward zero

  WaveBuilder::WaveFunction f_;
  bool sine_;
  double mid_;
  double ampl_;
  double phase0_ = 0.0;
  double step_ = 0.0;
};

}  // namespace

// An index past the last segment yields length 0 rather than an error, so callers can probe
// without checking the count first.
uint32_t CFreqHop::GetSegmentLen(uint32_t seg) const { return seg < srcSegs_.size() ? srcSegs_[seg].Length() : 0; }

// Both paths set flag to 0; an out-of-range line also zeroes seg and repeats and returns false.
bool CFreqHop::GetSeqLine(uint32_t line, uint32_t& seg, uint32_t& repeats, uint8_t& flag) const {
  if (line >= seqSteps_.size()) {
    seg = repeats = 0;
    flag = 0;
    return false;
  }
  seg = seqSteps_[line].SegIdx;
  repeats = seqSteps_[line].Repeats;
  flag = 0;
  return true;
}

// Takes the first marker whose section is markedSect_ and whose SeqLine lies inside seqSteps_. The
// segment comes from that step's SegIdx. With no such marker every requested output is 0, and the
// result is still true. When all four pointers are null nothing is searched.
bool CFreqHop::GetMarkerInfo(uint32_t* seqLine, uint32_t* repetition, uint32_t* seg, uint32_t* offset) const {
  if (seqLine == nullptr && repetition == nullptr && seg == nullptr && offset == nullptr) return true;
  const HopMarker* found = nullptr;
  for (const HopMarker& m : hopMrks_) {
    if (m.SectIdx == markedSect_ && m.SeqLine < seqSteps_.size()) {
      found = &m;
      break;
    }
  }
  if (seqLine != nullptr) *seqLine = found != nullptr ? found->SeqLine : 0;
  if (repetition != nullptr) *repetition = found != nullptr ? found->Repeat : 0;
  if (seg != nullptr) *seg = found != nullptr ? seqSteps_[found->SeqLine].SegIdx : 0;
  if (offset != nullptr) *offset = found != nullptr ? found->Offset : 0;
  return true;
}

// Writes as many points as the sink accepts and returns how many, prefix included. The optional
// prefix of IdlePtsPerSeg points comes first, then the segment's stretches in order. The cursor is
// saved in ctx, so the next call resumes at the same stretch and offset.
uint32_t CFreqHop::WriteSegmentChunk(SegWrCtx& ctx) {
  if (pConstants_ == nullptr || !ctx.IsInitialized() || ctx.pWriter_ == nullptr || ctx.pOwner_ != this) {
    ctx.SetErrorBit();
    return 0;
  }
  if (ctx.segIdx_ >= srcSegs_.size()) {
    ctx.SetErrorBit();
    return 0;
  }
  const uint32_t prefixLen = ctx.ShouldWritePrefix() ? pConstants_->IdlePtsPerSeg() : 0;
  const SrcSegment& seg = srcSegs_[ctx.segIdx_];
  if (seg.NumChunks() == 0 || !pConstants_->ValidSegLen(seg.Length())) {
    ctx.SetErrorBit();
    return 0;
  }
  // Both the segment and the prefix are complete, so there is nothing left to write.
  if (ctx.nWritten_ >= seg.Length() && ctx.nPrefixWritten_ >= prefixLen) {
    ctx.SetFinishedBit();
    return 0;
  }
  // A prefix is only ever written before any segment sample, so prefix points still owed after
  // segment samples mean the context is inconsistent.
  if (ctx.nPrefixWritten_ < prefixLen && ctx.nWritten_ != 0) {
    ctx.SetErrorBit();
    return 0;
  }
  WriteCursor cur = ctx.LoadEngineData<WriteCursor>();
  // A fresh segment ignores whatever engine data the context still holds from an earlier segment.
  if (ctx.nWritten_ == 0) cur = WriteCursor{0, 0};
  const auto& chunks = seg.Chunks();
  // Rejects a stored cursor that does not fit this segment. The sum is taken in 64 bits so it
  // cannot wrap before the comparison.
  if (cur.chunk >= chunks.size() || cur.offset > chunks[cur.chunk].Length ||
      static_cast<uint64_t>(ctx.nWritten_) + chunks[cur.chunk].Length - cur.offset > seg.Length()) {
    ctx.SetErrorBit();
    return 0;
  }

  // Rebuilt on every call; Prepare must run for the cursor's stretch before any sample is taken.
  StretchWave wave(cwShape_, pConstants_->DacMidLevel(), pConstants_->DacMaxAmpl());
  wave.Prepare(chunks[cur.chunk]);
  uint32_t count = 0;
  uint32_t written = 0;
  WithSink(*ctx.pWriter_, [&](auto w) {
    if (ctx.nPrefixWritten_ < prefixLen && !w.IsFull()) {
      // The prefix is only written while nWritten_ is 0, so the cursor is {0, 0} and the prefix
      // repeats the segment's very first sample.
      const uint16_t first = wave.Sample(cur.offset);
      while (ctx.nPrefixWritten_ < prefixLen && !w.IsFull()) {
        w.Write(first);
        ++count;
        ++ctx.nPrefixWritten_;
      }
    }
    while (cur.chunk < chunks.size() && !w.IsFull()) {
      const SegChunk& c = chunks[cur.chunk];
      uint32_t offset = cur.offset;
      if (wave.IsSine()) {
        // Sine stretches are filled in blocks; WriteBlocks returns the offset it reached when the
        // stretch ended or the sink filled.
        offset = WriteBlocks(w, offset, c.Length, [&](uint16_t* out, uint32_t n, uint32_t first) { wave.Fill(out, n, first); });
      } else {
        while (offset < c.Length && !w.IsFull()) {
          w.Write(wave.Sample(offset));
          ++offset;
        }
      }
      written += offset - cur.offset;
      cur.offset = offset;
      // At a stretch's end the next stretch restarts its sample index at 0 and takes its own phase
      // and cycle length from Prepare.
      if (cur.offset >= c.Length) {
        cur.offset = 0;
        ++cur.chunk;
        if (cur.chunk < chunks.size()) wave.Prepare(chunks[cur.chunk]);
      }
    }
    // written covers only segment samples; the prefix was counted in count directly.
    ctx.nWritten_ += written;
    return 0;
  });
  // Saved even when the sink filled mid-stretch, so the next call continues at this exact offset.
  ctx.StoreEngineData(cur);
  count += written;
  if (ctx.nWritten_ >= seg.Length() && ctx.nPrefixWritten_ >= prefixLen) ctx.SetFinishedBit();
  return count;
}

// A context opened by another engine is flagged as an error and not passed to the base class.
void CFreqHop::EndWriteSegment(SegWrCtx& ctx, bool last) {
  if (ctx.pOwner_ != this) {
    ctx.SetErrorBit();
    return;
  }
  WriteSegs::EndWriteSegment(ctx, last);
}

}  // namespace KavorElectronics::WavGen::ModCore
