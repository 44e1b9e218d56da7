// The amplitude/phase hop engine's segments and sequence steps, and the script it serves:
// segment and line tables, the marker, and the samples of each segment computed from a
// cached carrier cycle while the segment is written.
#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <map>
#include <numbers>
#include <new>
#include <vector>

#include "wavgen/core/CAPHop.h"
#include "wavgen/core/CAPHopLog.h"
#include "wavgen/core/HopRepeats.h"
#include "wavgen/core/SineCodes.h"
#include "wavgen/core/LibAssert.h"
#include "wavgen/core/RetCode.h"
#include "wavgen/core/SinkDispatch.h"
#include "wavgen/digmod/WaveBuilder.h"

namespace KavorElectronics::WavGen::ModCore {

// Forwards to the namespace-level ShouldNotUseRepeats; BuildSeqSteps uses it as the first test for
// laying the whole buffer out as one segment.
bool CAPHop::ShouldNotUseRepeats(unsigned long long vBuffLen, const IMCConsts* cc) {
  return ModCore::ShouldNotUseRepeats(vBuffLen, cc);
}

// Lays the sub-intervals (runs of chunks, each played nRepeats times) out either as one segment
// holding every repeat unrolled and played once, or as one segment per distinct sub-interval with
// sequence steps that repeat it. Returns RES_OK, ERR_OUTOFMEMORY when a segment, line or memory
// limit is passed, and ERR_FAIL after a logged exception; on ERR_OUTOFMEMORY segs and steps may
// hold a partial layout while pChunks is left as it was.
uint32_t CAPHop::BuildSeqSteps(unsigned long long vBuffLen, const std::vector<SubInterval>* pSbIntvals,
                               std::vector<Chunk>* pChunks, std::vector<SrcSeg>* pSrcSegs,
                               std::vector<SeqStep>* pSeqSteps, unsigned long long& totLen, const IMCConsts* cc,
                               ::ILogger* /*logger*/) {
  try {
    LibAssert(nullptr != pChunks && nullptr != pSbIntvals && nullptr != pSrcSegs && nullptr != pSeqSteps,
              "__null != pChunks && __null != pSbIntvals && __null != pSrcSegs && __null != pSeqSteps");
    LibAssert(nullptr != cc, "__null != cc");
    std::vector<SrcSeg>& segs = *pSrcSegs;
    std::vector<SeqStep>& steps = *pSeqSteps;
    const std::vector<Chunk>& chunks = *pChunks;
    // The outputs are reset first, so an empty sub-interval list yields no segments, no steps and
    // a total length of zero.
    segs.clear();
    steps.clear();
    totLen = 0;
    if (pSbIntvals->empty()) return RetCode::RES_OK;

    // First pass: it skips empty sub-intervals, checks each chunk range and source length, and
    // sums repeats and lengths. The summed length must equal vBuffLen.
    uint64_t nSbIntvals = 0, sumRepeats = 0, sumLen = 0;
    for (const SubInterval& s : *pSbIntvals) {
      if (s.IsEmpty()) continue;
      LibAssert(static_cast<uint64_t>(s.iChunk) + s.nChunks <= chunks.size(),
                "sbIntval.iChunk + sbIntval.nChunks <= pChunks->size()");
      LibAssert(s.srcLen <= std::numeric_limits<uint32_t>::max(),
                "sbIntval.srcLen <= numeric_limits<unsigned>::max()");
      ++nSbIntvals;
      sumRepeats += s.nRepeats;
      sumLen += s.TotLen();
    }
    LibAssert(vBuffLen == sumLen, "vBuffLen == totLen");

    // One plain segment is used when repeats are ruled out, or when there are too few repeats to
    // fill the sequencer's minimum steps and the whole buffer fits in one segment with its idle
    // points. Example: 3 repeats against a minimum of 4 steps, with the buffer within both limits,
    // goes plain.
    const bool plain = ShouldNotUseRepeats(vBuffLen, cc) ||
                       (sumRepeats < cc->MinSeqSteps() && vBuffLen <= cc->MaxSegLen() &&
                        vBuffLen + cc->IdlePtsPerSeg() <= cc->MaxMemCapacity());
    if (plain) {
      LibAssert(vBuffLen <= std::numeric_limits<uint32_t>::max(), "vBuffLen <= numeric_limits<unsigned>::max()");
      // Every repeat is unrolled: a sub-interval of chunks 5..6 repeated 3 times adds 5,6,5,6,5,6.
      // The segment's chunk list then covers the whole buffer in play order.
      std::vector<Chunk> flat;
      for (const SubInterval& s : *pSbIntvals) {
        if (s.IsEmpty()) continue;
        for (uint32_t r = 0; r < s.nRepeats; ++r) {
          flat.insert(flat.end(), chunks.begin() + s.iChunk, chunks.begin() + s.iChunk + s.nChunks);
        }
      }
      const uint32_t nChunks = static_cast<uint32_t>(flat.size());
      *pChunks = std::move(flat);
      // One segment starts at chunk 0 and memory offset 0 and is played by a single step once.
      // totLen is then the played length.
      segs.push_back(SrcSeg{0, nChunks, static_cast<uint32_t>(vBuffLen), 0});
      steps.push_back(SeqStep{0, 1});
      totLen = vBuffLen;
      return RetCode::RES_OK;
    }

    const uint64_t minSteps = cc->MinSeqSteps();
    const uint64_t maxRep = cc->MaxSeqStepRepeats();
    LibAssert(maxRep > 0, "cc.MaxSeqStepRepeats() > 0");
    // nSplit counts the steps emitted toward MinSeqSteps. With at least that many non-empty
    // sub-intervals, starting at their count turns the splitting loop off. With fewer, it starts
    // at 0, and the first repeats become single-repeat steps until the minimum is reached.
    uint64_t nSplit = nSbIntvals < minSteps ? 0 : nSbIntvals;
    // Sub-intervals that SubIntervalComp, comparing through the chunk table, orders as equivalent
    // map to one key. They share one segment, and only the first of them stores chunks and takes
    // memory.
    std::map<const SubInterval*, uint32_t, SubIntervalComp> segOf{SubIntervalComp(chunks)};
    std::vector<Chunk> newChunks;
    for (const SubInterval& s : *pSbIntvals) {
      if (s.IsEmpty()) continue;
      // emplace inserts only for a sub-interval with no equivalent key yet. pos->second is then
      // the new index; otherwise it is the segment made earlier.
      const auto [pos, inserted] = segOf.emplace(&s, static_cast<uint32_t>(segs.size()));
      const uint32_t seg = pos->second;
      if (inserted) {
        // totLen counts each distinct segment's source length once, so here it is the memory the
        // segments take, not the played length. Each segment also costs IdlePtsPerSeg points: 3
        // segments of 1000 points with 32 idle points need 3096 within MaxMemCapacity.
        totLen += s.srcLen;
        const uint64_t count = segs.size() + 1;
        if (count > cc->MaxNumSegs() || totLen + count * cc->IdlePtsPerSeg() > cc->MaxMemCapacity()) {
          return RetCode::ERR_OUTOFMEMORY;
        }
        // Segments are packed back to back, so each offset is the sum of the lengths before it.
        const uint32_t offset = segs.empty() ? 0 : segs.back().offset + segs.back().length;
        // The segment's iChunk indexes newChunks, where its chunks are appended just below.
        segs.push_back(SrcSeg{static_cast<uint32_t>(newChunks.size()), s.nChunks, static_cast<uint32_t>(s.srcLen),
                              offset});
        newChunks.insert(newChunks.end(), chunks.begin() + s.iChunk, chunks.begin() + s.iChunk + s.nChunks);
      }
      // Repeats become steps in three stages: single-repeat steps while the minimum step count is
      // unmet, then steps of MaxSeqStepRepeats, then the remainder. Example: 10 repeats with
      // maximum 4, minimum 3 and nSplit 0 give 1,1,1,4,3; with splitting off they give 4,4,2.
      uint64_t r = s.nRepeats;
      while (r > 0 && nSplit < minSteps) {
        steps.push_back(SeqStep{seg, 1});
        --r;
        ++nSplit;
      }
      while (r > maxRep) {
        steps.push_back(SeqStep{seg, static_cast<uint32_t>(maxRep)});
        r -= maxRep;
      }
      if (r > 0) steps.push_back(SeqStep{seg, static_cast<uint32_t>(r)});
      // The line limit is checked after each sub-interval's steps are added.
      if (steps.size() > cc->MaxSeqLines()) return RetCode::ERR_OUTOFMEMORY;
    }
    // Copied into the old list, which keeps its storage for the next layout.
    pChunks->assign(newChunks.begin(), newChunks.end());
    return RetCode::RES_OK;
  } catch (const std::exception& e) {
    // Exceptions are logged with the function name and reported as ERR_FAIL.
    CAPHOP_ERR_MSG("BuildSeqSteps", e.what());
  } catch (...) {
    CAPHOP_ERR_EXC("BuildSeqSteps");
  }
  return RetCode::ERR_FAIL;
}

// ---- the script's tables ----

uint32_t CAPHop::GetSegmentLen(uint32_t seg) const { return seg < srcSegs_.size() ? srcSegs_[seg].length : 0; }

// This is zero while the sequencer is off, even though seqSteps_ may still hold steps (the plain
// layout has one).
uint32_t CAPHop::GetNumSeqLines() const { return useSequencer_ ? static_cast<uint32_t>(seqSteps_.size()) : 0; }

// Reads seqSteps_ whether or not the sequencer is on. An out-of-range line zeroes every output and
// returns false, and flag is always 0.
bool CAPHop::GetSeqLine(uint32_t line, uint32_t& seg, uint32_t& repeats, uint8_t& flag) const {
  if (line >= seqSteps_.size()) {
    seg = repeats = 0;
    flag = 0;
    return false;
  }
  seg = seqSteps_[line].iSeg;
  repeats = seqSteps_[line].nRepeats;
  flag = 0;
  return true;
}

bool CAPHop::GetMarkerInfo(uint32_t* seqLine, uint32_t* repetition, uint32_t* seg, uint32_t* offset) const {
  if (seqLine == nullptr && repetition == nullptr && seg == nullptr && offset == nullptr) return true;
  bool found = false;
  uint32_t line = 0, atSeg = 0, atOffset = 0, atRep = 0;
  const MarkerPos* marker = nullptr;
  for (const MarkerPos& m : markers_) {
    if (m.iHop == markedHopIdx_) {
      marker = &m;
      break;
    }
  }
  if (marker != nullptr) {
    uint64_t acc = 0;
    for (const SeqStep& step : seqSteps_) {
      // A step naming a missing segment ends the walk as not found. A zero-length segment has span
      // 0 and can never match, because the position is already at or past acc, so the division
      // below never sees zero.
      if (step.iSeg >= srcSegs_.size()) break;
      const uint64_t segLen = srcSegs_[step.iSeg].length;
      const uint64_t span = static_cast<uint64_t>(step.nRepeats) * segLen;
      if (marker->pos < acc + span) {
        const uint64_t rel = marker->pos - acc;
        atSeg = step.iSeg;
        atOffset = static_cast<uint32_t>(rel % segLen);
        atRep = static_cast<uint32_t>(rel / segLen);
        found = true;
        break;
      }
      acc += span;
      ++line;
    }
  }
  if (!found) line = atSeg = atOffset = atRep = 0;
  if (seqLine != nullptr) *seqLine = line;
  if (repetition != nullptr) *repetition = atRep;
  if (seg != nullptr) *seg = atSeg;
  if (offset != nullptr) *offset = atOffset;
  return true;
}

// ---- writing ----

namespace {

// The code of SampleCode before its truncation.
double SampleLevel(double v, double scale, double mid, double maxA) {
  // Scales the value, limits it to ±maxA, adds the mid level and keeps the result within 0..65535.
  // NaN fails both amplitude comparisons and is then set to 0 by the !(s >= 0) test.
  double x = v * scale;
  if (x > maxA) x = maxA;
  if (x < -maxA) x = -maxA;
  double s = mid + x;
  if (!(s >= 0)) s = 0;
  if (s > 65535.0) s = 65535.0;
  return s;
}

}  // namespace

// Example: v 0.5, scale 2047, mid 2047 and maxA 2047 give 3070.5, written as code 3070.
uint16_t CAPHop::SampleCode(double v, double scale, double mid, double maxA) {
  return static_cast<uint16_t>(SampleLevel(v, scale, mid, maxA));  // toward zero
}

void CAPHop::StartWriteSegment(SegWrCtx& ctx, uint32_t seg, bool writePrefix) {
  WriteSegs::StartWriteSegment(ctx, seg, writePrefix);
}

// A context owned by another engine is marked failed and not passed on.
void CAPHop::EndWriteSegment(SegWrCtx& ctx, bool last) {
  if (ctx.pOwner_ != this) {
    ctx.SetErrorBit();
    return;
  }
  WriteSegs::EndWriteSegment(ctx, last);
}

// Any exception becomes the context's error bit and a count of 0.
uint32_t CAPHop::WriteSegmentChunk(SegWrCtx& ctx) {
  try {
    return DoWriteSegmentChunk(ctx);
  } catch (...) {
    // The cycle buffer's allocation is the only thing that can raise.
    ctx.SetErrorBit();
    return 0;
  }
}

// Writes as much of the segment as the sink takes in one call: first the idle prefix when asked,
// then the chunks in order, each at its own amplitude and starting at point 0 of the carrier
// cycle. The place is kept between calls in a WriteCursor stored in the context (chunk in segment,
// points of it done, cycle point), so calls repeat until the finished bit is set. The return is
// the number of points written by this call, prefix included.
uint32_t CAPHop::DoWriteSegmentChunk(SegWrCtx& ctx) {
  auto fail = [&ctx]() {
    ctx.SetErrorBit();
    return 0u;
  };
  if (ctx.pOwner_ != this) return fail();
  if (pConstants_ == nullptr || !ctx.IsInitialized() || ctx.pWriter_ == nullptr) return fail();
  if (ctx.segIdx_ >= GetNumSegs()) return fail();
  if (cwLen_ == 0 || !(cwFreq_ > 0)) return fail();
  const SrcSeg& seg = srcSegs_[ctx.segIdx_];
  const uint32_t prefixLen = ctx.ShouldWritePrefix() ? pConstants_->IdlePtsPerSeg() : 0;
  // A segment that is already complete only sets the finished bit.
  if (ctx.nWritten_ >= seg.length && ctx.nPrefixWritten_ >= prefixLen) {
    ctx.SetFinishedBit();
    return 0;
  }
  // The prefix must be complete before any segment point is written.
  if (ctx.nPrefixWritten_ < prefixLen && ctx.nWritten_ > 0) return fail();
  if (!pConstants_->ValidSegLen(seg.length) || seg.nChunks == 0 ||
      static_cast<uint64_t>(seg.iChunk) + seg.nChunks > chunks_.size()) {
    return fail();
  }

  // A fresh segment starts from the first chunk; otherwise the cursor saved by the previous call
  // is resumed.
  WriteCursor cur = ctx.nWritten_ == 0 ? WriteCursor{0, 0, 0} : ctx.LoadEngineData<WriteCursor>();
  if (cur.iSegChunk >= seg.nChunks) return fail();
  const Chunk* chunk = &chunks_[seg.iChunk + cur.iSegChunk];
  if (cur.nChunkWritten >= chunk->length || chunk->iAmpl >= amplTbl_.size()) return fail();

  const double mid = pConstants_->DacMidLevel();
  const double maxA = pConstants_->DacMaxAmpl();
  // scale is the chunk's amplitude table entry times DacMaxAmpl.
  double scale = amplTbl_[chunk->iAmpl] * maxA;
  // Builds the cycle of the current chunk; false when the buffer could not be had.
  auto buildCycle = [&]() {
    ctx.cycleBuff_.Build(cwLen_, chunk->phase, cwShape_, &WaveBuilder::WriteCycle);
    return ctx.cycleBuff_.WavCycle() != nullptr && ctx.cycleBuff_.Count() == cwLen_;
  };
  // A sine chunk short beside the carrier cycle (or not much longer, when its cycle is not
  // the one built) computes its samples directly (the same codes) instead of building the
  // whole cycle.
  const auto isDirect = [&](const Chunk* c) {
    if (cwShape_ != WaveShape::Sine || cwLen_ <= 2) return false;
    if (c->length <= cwLen_ / 8) return true;
    const CWaveCycleBuff& b = ctx.cycleBuff_;
    const bool built = b.WavCycle() != nullptr && b.Count() == cwLen_ && b.Param() == c->phase && b.Shape() == cwShape_;
    return !built && c->length / 8 < cwLen_;
  };
  bool direct = isDirect(chunk);
  // The direct sine's step and start phase (those of the cycle's law).
  const double sineStep = 2.0 * std::numbers::pi / cwLen_;
  double sinePhase = 0.0;
  const auto startSine = [&] {
    double p = std::isfinite(chunk->phase) ? chunk->phase : 0.0;
    // The phase in degrees is wrapped into 0..360 before conversion to radians: -90 becomes 270
    // and 725 becomes 5. A non-finite phase counts as 0.
    p = p + std::floor(p / 360.0) * -360.0;
    sinePhase = p * std::numbers::pi / 180.0;
  };
  startSine();
  // A chunk starting afresh begins at cycle point 0 and, unless it is direct, builds its cycle
  // now.
  if (cur.nChunkWritten == 0) {
    cur.iCycle = 0;
    if (!direct && !buildCycle()) return fail();
  } else if (cur.iCycle >= cwLen_ ||
             (!direct && (ctx.cycleBuff_.WavCycle() == nullptr || ctx.cycleBuff_.Count() != cwLen_))) {
    // The cycle must still be the one the chunk was started with.
    return fail();
  }
  const double* cyc = direct ? nullptr : ctx.cycleBuff_.WavCycle();
  // Both paths turn a point into a code through SampleCode; the direct path takes the value from
  // WaveBuilder::SineCycleValue.
  auto sample = [&](uint32_t i) {
    return SampleCode(direct ? WaveBuilder::SineCycleValue(cwLen_, chunk->phase, i) : cyc[i], scale, mid, maxA);
  };
  // Points first .. first + n - 1 of the direct sine (the codes of sample).
  auto fillSine = [&](uint16_t* out, uint32_t n, uint32_t first) {
    SineCodes::Write(
        out, n, first, sineStep, sinePhase, [&](double v) { return SampleLevel(v, scale, mid, maxA); }, sample);
  };

  // Prefix points repeat sample(cur.iCycle) without moving the cursor. They are counted apart from
  // nWritten_, which holds only segment points.
  uint32_t prefixWritten = 0;
  const uint32_t writtenBefore = ctx.nWritten_;
  bool error = false;
  WithSink(*ctx.pWriter_, [&](auto w) {
    while (ctx.nPrefixWritten_ < prefixLen && !w.IsFull()) {
      w.Write(sample(cur.iCycle));
      ++ctx.nPrefixWritten_;
      ++prefixWritten;
    }
    uint32_t written = ctx.nWritten_;
    while (cur.iSegChunk < seg.nChunks && !w.IsFull()) {
      // The chunk's samples, with the cycle position in a local.
      uint32_t inChunk = cur.nChunkWritten;
      uint32_t iCycle = cur.iCycle;
      const uint32_t length = chunk->length;
      // Direct writing goes in blocks that end at the chunk's end or the cycle's end, whichever
      // comes first. WriteBlocks returns the cycle point reached, which falls short of end when
      // the sink fills. Example: cycle 1000, at point 900 with 300 left: one block runs to 1000
      // and wraps to 0, and the next runs to 200.
      while (direct && inChunk < length && !w.IsFull()) {
        const uint32_t end = iCycle + std::min(length - inChunk, cwLen_ - iCycle);
        const uint32_t next = WriteBlocks(w, iCycle, end, fillSine);
        inChunk += next - iCycle;
        iCycle = next == cwLen_ ? 0 : next;
      }
      while (!direct && inChunk < length && !w.IsFull()) {
        w.Write(sample(iCycle));
        ++inChunk;
        if (++iCycle == cwLen_) iCycle = 0;
      }
      written += inChunk - cur.nChunkWritten;
      cur.nChunkWritten = inChunk;
      cur.iCycle = iCycle;
      // If the sink fills inside a chunk, the loop stops here and the cursor keeps the place for
      // the next call.
      if (cur.nChunkWritten < chunk->length) break;
      cur.nChunkWritten = 0;
      ++cur.iSegChunk;
      // The next chunk gets its own amplitude, starts at cycle point 0 and is tested again for
      // direct writing. A bad amplitude index or a failed cycle build stops the loop with an
      // error.
      if (cur.iSegChunk < seg.nChunks) {
        chunk = &chunks_[seg.iChunk + cur.iSegChunk];
        if (chunk->iAmpl >= amplTbl_.size()) {
          error = true;
          break;
        }
        scale = amplTbl_[chunk->iAmpl] * maxA;
        cur.iCycle = 0;
        direct = isDirect(chunk);
        startSine();
        if (!direct && !buildCycle()) {
          error = true;
          break;
        }
        cyc = direct ? nullptr : ctx.cycleBuff_.WavCycle();
      }
    }
    ctx.nWritten_ = written;
    return 0;
  });
  // The cursor is stored even after an error or a partial write. The finished bit is set only when
  // both the prefix and the segment are done.
  ctx.StoreEngineData(cur);
  if (error) ctx.SetErrorBit();
  if (ctx.nWritten_ >= seg.length && ctx.nPrefixWritten_ >= prefixLen) ctx.SetFinishedBit();
  return prefixWritten + (ctx.nWritten_ - writtenBefore);
}

}  // namespace KavorElectronics::WavGen::ModCore
