// The I/Q engine's plan queries per axis and the script view of one axis.
#include "wavgen/digmod/CDigIQMod.h"

namespace KavorElectronics::WavGen::ModCore {

// The count of segments in this axis's plan.
uint32_t CDigIQMod::GetNumSegs(IQAxis axis) const { return static_cast<uint32_t>(SrcSegments(axis).size()); }

uint32_t CDigIQMod::GetSegmentLen(uint32_t seg, IQAxis axis) const {
  const std::vector<SrcSeg>& segs = SrcSegments(axis);
  // A segment's length in samples is its symbol count times symbolLen_. An index past the plan
  // gives 0 instead of failing. Example: 3 symbols at symbolLen_ 64 give 192.
  return seg < segs.size() ? segs[seg].numSymbols * symbolLen_ : 0;
}

uint32_t CDigIQMod::GetSumSegsLen(IQAxis axis) const {
  // Counts every source symbol of the axis once, times symbolLen_. The idle points are not
  // included.
  return static_cast<uint32_t>(SrcSymbols(axis).size()) * symbolLen_;
}

uint32_t CDigIQMod::GetTotMemUsed(IQAxis axis) const {
  // Each segment also takes IdlePtsPerSeg idle points. With no constants object these count as 0.
  // Example: 640 samples over 10 segments with 32 idle points each give 960.
  const uint32_t idle = pConsts_ != nullptr ? pConsts_->IdlePtsPerSeg() : 0;
  return GetSumSegsLen(axis) + idle * GetNumSegs(axis);
}

bool CDigIQMod::IsSequencerUsed(IQAxis axis) const {
  const std::vector<SeqStep>& steps = SeqSteps(axis);
  // A sequencer is needed only for more than one line, or for a single line played more than once.
  // The emptiness test comes first, so steps[0] is read only when it exists.
  return !steps.empty() && (steps.size() > 1 || steps[0].repeats > 1);
}

uint32_t CDigIQMod::GetNumSeqLines(IQAxis axis) const {
  // Reports 0 lines when one step plays once, even though that step is stored.
  return IsSequencerUsed(axis) ? static_cast<uint32_t>(SeqSteps(axis).size()) : 0;
}

bool CDigIQMod::GetSeqLine(IQAxis axis, uint32_t line, uint32_t& seg, uint32_t& repeats, uint8_t& flag) const {
  const std::vector<SeqStep>& steps = SeqSteps(axis);
  // The flag is cleared on every path; steps carry no flag.
  flag = 0;
  // A line past the plan zeroes both outputs and returns false.
  if (line >= steps.size()) {
    seg = 0;
    repeats = 0;
    return false;
  }
  seg = steps[line].segment;
  repeats = steps[line].repeats;
  return true;
}

bool CDigIQMod::GetMarkerInfo(IQAxis axis, uint32_t* line, uint32_t* repetition, uint32_t* seg,
                              uint32_t* offset) const {
  // With no output requested, the call returns true without walking the plan.
  if (line == nullptr && repetition == nullptr && seg == nullptr && offset == nullptr) return true;
  auto store = [&](uint32_t l, uint32_t r, uint32_t s, uint32_t o) {
    if (line != nullptr) *line = l;
    if (repetition != nullptr) *repetition = r;
    if (seg != nullptr) *seg = s;
    if (offset != nullptr) *offset = o;
  };
  // markerSymbol_ counts symbols over the played sequence; the walk needs all three lists of the
  // axis.
  if (seqSteps_[axis] && srcSegments_[axis] && srcSymbols_[axis]) {
    const std::vector<SrcSeg>& segs = *srcSegments_[axis];
    uint64_t acc = 0;  // symbols played by the steps before
    uint32_t l = 0;
    for (const SeqStep& step : *seqSteps_[axis]) {
      const uint64_t n = step.segment < segs.size() ? segs[step.segment].numSymbols : 0;
      if (n != 0 && markerSymbol_ < acc + n * step.repeats) {
        const uint64_t into = markerSymbol_ - acc;
        store(l, static_cast<uint32_t>(into / n), step.segment, static_cast<uint32_t>(into % n));
        return true;
      }
      acc += n * step.repeats;
      ++l;
    }
  }
  // A marker past the sequence, or missing lists, yields all zeros and still returns true.
  store(0, 0, 0, 0);
  return true;
}

unsigned long long CDigIQMod::GetTotDataLen(IQAxis /*axis*/) const {
  // The axis is ignored. listLength_ is widened first, so the three-way product is taken in 64
  // bits.
  return static_cast<unsigned long long>(listLength_) * symbolLen_ * numDuplicates_;
}

uint32_t CDigIQMod::GetNumDuplicates(IQAxis /*axis*/) const { return numDuplicates_; }

void CDigIQMod::StartWriteSegment(IQAxis axis, WriteSegs::SegWrCtx& ctx, uint32_t seg, bool writePrefix) {
  scripts_[axis].StartWriteSegment(ctx, seg, writePrefix);
}

void CDigIQMod::EndWriteSegment(IQAxis axis, WriteSegs::SegWrCtx& ctx, bool last) {
  scripts_[axis].EndWriteSegment(ctx, last);
}

// ---- the view ----

using Script = CDigIQMod::CDigIQModScript;

// Each forwarding query below reports 0 or false when the view has no parent.
double Script::GetSclk() const { return pParent_ != nullptr ? pParent_->GetSclk() : 0.0; }
uint32_t Script::GetNumSegs() const { return pParent_ != nullptr ? pParent_->GetNumSegs(axis_) : 0; }
uint32_t Script::GetSumSegsLen() const { return pParent_ != nullptr ? pParent_->GetSumSegsLen(axis_) : 0; }
uint32_t Script::GetTotMemUsed() const { return pParent_ != nullptr ? pParent_->GetTotMemUsed(axis_) : 0; }
uint32_t Script::GetSegmentLen(uint32_t seg) const {
  return pParent_ != nullptr ? pParent_->GetSegmentLen(seg, axis_) : 0;
}
bool Script::IsSequencerUsed() const { return pParent_ != nullptr && pParent_->IsSequencerUsed(axis_); }
uint32_t Script::GetNumSeqLines() const { return pParent_ != nullptr ? pParent_->GetNumSeqLines(axis_) : 0; }
bool Script::GetSeqLine(uint32_t line, uint32_t& seg, uint32_t& repeats, uint8_t& flag) const {
  if (pParent_ == nullptr) {
    // Zeroes the outputs in the same way as the parent does for a line past the plan.
    seg = repeats = 0;
    flag = 0;
    return false;
  }
  return pParent_->GetSeqLine(axis_, line, seg, repeats, flag);
}
bool Script::GetMarkerInfo(uint32_t* seqLine, uint32_t* repetition, uint32_t* seg, uint32_t* offset) const {
  if (pParent_ != nullptr) return pParent_->GetMarkerInfo(axis_, seqLine, repetition, seg, offset);
  // With no parent, zeroes every requested output and returns true, as the parent does when no
  // marker is found.
  for (uint32_t* p : {seqLine, repetition, seg, offset}) {
    if (p != nullptr) *p = 0;
  }
  return true;
}
void Script::StartWriteSegment(SegWrCtx& ctx, uint32_t seg, bool writePrefix) {
  // There is no parent check here; a chunk written afterwards fails in WriteSegmentChunk when the
  // parent is null.
  WriteSegs::StartWriteSegment(ctx, seg, writePrefix);
}
uint32_t Script::WriteSegmentChunk(SegWrCtx& ctx) {
  if (pParent_ == nullptr) {
    // With no parent the chunk is an error and 0 samples are written.
    ctx.SetErrorBit();
    return 0;
  }
  return pParent_->WriteSegmentChunk(axis_, ctx);
}
void Script::EndWriteSegment(SegWrCtx& ctx, bool last) {
  const auto* owner = dynamic_cast<const CDigIQModScript*>(ctx.pOwner_);
  // Ends a context only if it was started by a script of the same parent and axis. dynamic_cast
  // gives null for any other owner type, which sets the error bit.
  if (owner != nullptr && owner->pParent_ == pParent_ && owner->axis_ == axis_) {
    WriteSegs::EndWriteSegment(ctx, last);
  } else {
    ctx.SetErrorBit();
  }
}
unsigned long long Script::GetTotDataLen() const { return pParent_ != nullptr ? pParent_->GetTotDataLen(axis_) : 0; }
uint32_t Script::GetNumDuplicates() const { return pParent_ != nullptr ? pParent_->GetNumDuplicates(axis_) : 0; }

}  // namespace KavorElectronics::WavGen::ModCore
